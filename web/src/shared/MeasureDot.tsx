export function measure_text(running: boolean): string {
  return running ? "Still scanning" : "Incomplete measurement";
}

// The mark of an entry whose measurement is not complete: named by its tooltip, since it carries no text.
export function MeasureDot({ running }: { running: boolean }) {
  const text = measure_text(running);
  // The space keeps the row's name readable ("Videos Still scanning"); a flex row does not draw it.
  return (
    <>
      {" "}
      <span className={running ? "counting-dot" : "incomplete-dot"} role="img" title={text} aria-label={text} />
    </>
  );
}
