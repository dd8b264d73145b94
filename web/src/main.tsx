import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { AppShell } from "./app/AppShell";
import { PageErrorBoundary } from "./app/PageErrorBoundary";
import { keep_endless_motion_on_one_beat } from "./shared/motion_beat";
import "./styles/index.css";

keep_endless_motion_on_one_beat();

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
