// The program's version as the page shows it; the same text as the package's.
export const APP_VERSION = "0.2.0";
