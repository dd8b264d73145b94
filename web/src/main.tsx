import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { AppShell } from "./app/AppShell";
import { PageErrorBoundary } from "./app/PageErrorBoundary";
import { step_endless_motion } from "./shared/endless_motion";
import "./styles/index.css";

step_endless_motion();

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
