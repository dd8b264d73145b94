// The two marks of the live refresh: one refresh at a time, and one more after the scan has ended.
export class RefreshMarks {
  inProgress = false;
  finalPending = false;

  // Takes the pending final refresh, once.
  take_final(): boolean {
    const pending = this.finalPending;
    this.finalPending = false;
    return pending;
  }
}
