// The backend's failures arrive as plain message texts; they are shown to the user as they are.
export function describe_error(failure: unknown): string {
  if (typeof failure === "string") return failure;
  if (failure instanceof Error) return failure.message;
  return "Something went wrong. Please try again.";
}
