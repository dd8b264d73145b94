import { Fragment } from "react";
import { can_reorder, path_pieces, shown_parts } from "./shown_name";

// A text with its direction controls drawn as marks; a screen reader says each mark's name instead.
export function ShownText({ text }: { text: string }) {
  return (
    <>
      {shown_parts(text).map((part, index) =>
        typeof part === "string" ? (
          <Fragment key={index}>{part}</Fragment>
        ) : (
          <span key={index} className="direction-mark" role="img" aria-label={part.spoken}>
            {part.mark}
          </span>
        ),
      )}
    </>
  );
}

// A name or path as drawn in the page: marked, and where it could reorder, each component in an isolate of
// its own (see shown_name).
export function ShownName({ text }: { text: string }) {
  if (!can_reorder(text)) return <ShownText text={text} />;
  return (
    <>
      {path_pieces(text).map((piece, place) =>
        place % 2 === 1 || piece === "" ? (
          <Fragment key={place}>{piece}</Fragment>
        ) : (
          <bdi key={place}>
            <ShownText text={piece} />
          </bdi>
        ),
      )}
    </>
  );
}
