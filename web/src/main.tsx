import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { AppShell } from "./app/AppShell";
import { PageErrorBoundary } from "./app/PageErrorBoundary";
import "./styles/index.css";

const rootElement = document.getElementById("root");
if (rootElement !== null) {
  createRoot(rootElement).render(
    <StrictMode>
      <PageErrorBoundary>
        <AppShell />
      </PageErrorBoundary>
    </StrictMode>,
  );
}
