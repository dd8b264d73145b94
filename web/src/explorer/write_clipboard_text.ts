// The asynchronous clipboard needs a secure context, which a custom-scheme page may not be; the older copy
// command through a hidden text area works in the web view either way.
function copy_through_text_area(text: string): void {
  const area = document.createElement("textarea");
  area.value = text;
  area.setAttribute("readonly", "");
  area.style.position = "fixed";
  area.style.opacity = "0";
  document.body.appendChild(area);
  try {
    area.select();
    if (!document.execCommand("copy")) throw new Error("The path could not be copied to the clipboard.");
  } finally {
    area.remove();
  }
}

export async function write_clipboard_text(text: string): Promise<void> {
  if (navigator.clipboard !== undefined && typeof navigator.clipboard.writeText === "function") {
    try {
      await navigator.clipboard.writeText(text);
      return;
    } catch {
      // Denied or unavailable here: fall back to the copy command.
    }
  }
  copy_through_text_area(text);
}
