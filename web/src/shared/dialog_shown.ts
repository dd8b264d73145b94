// The window is drawn without the engine's compositing, which costs much on software GL for the page's endless
// motion; a dialog's blurred backdrop needs it. The shell is told when the first dialog with a blurred backdrop
// opens and the last one closes or gives its blur up. Outside the window (tests, a plain browser) there is no one
// to tell.
interface DialogChannel {
  postMessage(shown: boolean): void;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: { kestovaDialogShown?: DialogChannel } };
  }
}

let open_dialogs = 0;

function tell_shell(shown: boolean): void {
  window.webkit?.messageHandlers?.kestovaDialogShown?.postMessage(shown);
}

// Marks one dialog as shown; the returned function marks it gone.
export function dialog_shown(): () => void {
  open_dialogs += 1;
  if (open_dialogs === 1) tell_shell(true);
  let gone = false;
  return () => {
    if (gone) return;
    gone = true;
    open_dialogs -= 1;
    if (open_dialogs === 0) tell_shell(false);
  };
}
