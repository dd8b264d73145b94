import { Component, type ErrorInfo, type ReactNode } from "react";
import TriangleAlert from "lucide-react/icons/triangle-alert";
import { describe_error } from "../shared/describe_error";

interface PageErrorBoundaryProps {
  children: ReactNode;
  // Reloads the page; a property so that tests need not leave the document.
  onReload?: () => void;
}

interface PageErrorBoundaryState {
  errorText: string | null;
}

// A render error would otherwise unmount the whole page and leave an empty window: show it, with a way back.
export class PageErrorBoundary extends Component<PageErrorBoundaryProps, PageErrorBoundaryState> {
  state: PageErrorBoundaryState = { errorText: null };

  static getDerivedStateFromError(error: unknown): PageErrorBoundaryState {
    return { errorText: describe_error(error) };
  }

  componentDidCatch(error: unknown, info: ErrorInfo): void {
    console.error("The page stopped drawing:", error, info.componentStack);
  }

  render() {
    if (this.state.errorText === null) return this.props.children;
    const reload = this.props.onReload ?? (() => window.location.reload());
    return (
      <main className="page-error" role="alert">
        <TriangleAlert size={28} aria-hidden="true" />
        <h1>Kestova stopped drawing this page.</h1>
        <p>Your scans are kept. Reloading the page starts it afresh.</p>
        <p className="notice error-notice">{this.state.errorText}</p>
        <button type="button" className="button primary" onClick={reload}>
          Reload the page
        </button>
      </main>
    );
  }
}
