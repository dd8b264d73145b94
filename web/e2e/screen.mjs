// What the window shows on the screen, read from the X server (xwd) as a person would see it: neither WebDriver
// nor the page can tell whether the engine has drawn something.
import { execFileSync } from 'node:child_process';
import { assert } from './harness.mjs';

// Where the sidebar's "New scan" button is drawn on the home page, in the window, with nothing above the page.
export const NEW_SCAN_BUTTON = { x: 150, y: 100 };

// The window's picture as xwd writes it: a big-endian header, a colour map, then rows of 32-bit pixels.
export function window_picture(window_id) {
  const dump = execFileSync('xwd', ['-silent', '-id', window_id], { maxBuffer: 64 * 1024 * 1024 });
  const field = (index) => dump.readUInt32BE(index * 4);
  const [header_size, width, height, byte_order, bits_per_pixel, bytes_per_line, colours] =
    [field(0), field(4), field(5), field(7), field(11), field(12), field(19)];
  assert(bits_per_pixel === 32, `a 32-bit screen, not ${bits_per_pixel}-bit`);
  const pixels = header_size + colours * 12;
  return {
    width,
    height,
    at(x, y) {
      const value = byte_order === 0 ? dump.readUInt32LE(pixels + y * bytes_per_line + x * 4)
        : dump.readUInt32BE(pixels + y * bytes_per_line + x * 4);
      return { red: (value >> 16) & 0xff, green: (value >> 8) & 0xff, blue: value & 0xff };
    },
  };
}

// The button's own blue, in either theme; under a dialog's backdrop it is dimmed and blurred.
export const is_button_blue = ({ red, green, blue }) => red < 40 && green > 80 && green < 130 && blue > 170;
export const same_colour = (a, b) => a.red === b.red && a.green === b.green && a.blue === b.blue;

// The largest change of brightness between two neighbouring pixels of row `y` from `from_x` to `to_x`: the sharp
// edge of a button or a letter shows as a large one, and a blur spreads it over many small ones.
export function steepest_step(picture, y, from_x, to_x) {
  const brightness = ({ red, green, blue }) => red + green + blue;
  let steepest = 0;
  for (let x = from_x; x < to_x; x++) {
    steepest = Math.max(steepest, Math.abs(brightness(picture.at(x + 1, y)) - brightness(picture.at(x, y))));
  }
  return steepest;
}
