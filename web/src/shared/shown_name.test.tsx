import { cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { shown_name, shown_text, spoken_name } from "./shown_name";
import { ShownName, ShownText } from "./ShownName";

afterEach(cleanup);

const CONTROLS = /[\u202A-\u202E\u2066-\u2069\u200E\u200F\u061C]/;
const FSI = "\u2068";
const PDI = "\u2069";

function draw(element: React.ReactElement) {
  const { container } = render(<p>{element}</p>);
  const drawn = container.firstElementChild as HTMLElement;
  return {
    text: drawn.textContent ?? "",
    isolated: [...drawn.querySelectorAll("bdi")].map((bdi) => bdi.textContent),
  };
}

describe("a name or path as shown", () => {
  // name, its tooltip form, the components drawn in isolates of their own.
  it.each([
    ["a plain name", "plain.txt", "plain.txt", []],
    ["an override reversing an extension", "invoice\u202Egpj.exe", "invoice⟨RLO⟩gpj.exe", []],
    ["an override swapping two extensions", "child\u202Eexe.txt", "child⟨RLO⟩exe.txt", []],
    ["overrides in two components of a path", "rtl\u202Edir/f\u202Eabc", "rtl⟨RLO⟩dir/f⟨RLO⟩abc", []],
    [
      "every direction control",
      "\u202A\u202B\u202C\u202D\u202E\u2066\u2067\u2068\u2069\u200E\u200F\u061C",
      "⟨LRE⟩⟨RLE⟩⟨PDF⟩⟨LRO⟩⟨RLO⟩⟨LRI⟩⟨RLI⟩⟨FSI⟩⟨PDI⟩⟨LRM⟩⟨RLM⟩⟨ALM⟩",
      [],
    ],
    // A stray PDI would close an isolate around the name, an open one would swallow the closing one.
    ["unbalanced isolates", "a\u2069\u202Eb\u2067", "a⟨PDI⟩⟨RLO⟩b⟨RLI⟩", []],
    ["right-to-left components", "מסמכים/קובץ", `${FSI}מסמכים${PDI}/${FSI}קובץ${PDI}`, ["מסמכים", "קובץ"]],
    ["an absolute path with Arabic", "/home/ملف", `/${FSI}home${PDI}/${FSI}ملف${PDI}`, ["home", "ملف"]],
    ["Arabic digits", "٣/x", `${FSI}٣${PDI}/${FSI}x${PDI}`, ["٣", "x"]],
    [
      "a Windows path with right-to-left letters and an override",
      "C:\\שלום\\a\u202Eb",
      `${FSI}C:${PDI}\\${FSI}שלום${PDI}\\${FSI}a⟨RLO⟩b${PDI}`,
      ["C:", "שלום", "a⟨RLO⟩b"],
    ],
    // A mark alone reorders nothing, so it asks for no isolation.
    ["an Arabic letter mark alone", "a\u061Cb/c", "a⟨ALM⟩b/c", []],
  ])("%s", (_case, name, tooltip, isolated) => {
    expect(shown_name(name)).toBe(tooltip);
    const drawn = draw(<ShownName text={name} />);
    expect(drawn.text).toBe(tooltip.replaceAll(FSI, "").replaceAll(PDI, ""));
    expect(drawn.text).not.toMatch(CONTROLS);
    expect(drawn.isolated).toEqual(isolated);
  });

  it("marks a quoted path in a message but never splits the message at its slashes", () => {
    const message = "לא ניתן לקרוא /srv/a\u202Eb: Permission denied (os error 13)";
    const shown = "לא ניתן לקרוא /srv/a⟨RLO⟩b: Permission denied (os error 13)";
    expect(shown_text(message)).toBe(shown);
    expect(draw(<ShownText text={message} />)).toEqual({ text: shown, isolated: [] });
  });

  it.each([
    ["plain.txt", "plain.txt"],
    ["invoice\u202Egpj.exe", "invoice right-to-left override gpj.exe"],
    ["\u202Egnp.exe", "right-to-left override gnp.exe"],
    ["a\u2067\u2069", "a right-to-left isolate pop directional isolate"],
  ])("%j is spoken as %j, in a label and in drawn text", (name, spoken) => {
    expect(spoken_name(name)).toBe(spoken);
    render(
      <button type="button">
        <ShownName text={name} />
      </button>,
    );
    // Drawn, each mark is named in words; how they are spaced from the name is the screen reader's.
    const squeezed = (text: string) => text.replaceAll(" ", "");
    expect(screen.getByRole("button", { name: (label) => squeezed(label) === squeezed(spoken) })).toBeTruthy();
  });
});
