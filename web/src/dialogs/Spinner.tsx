import LoaderCircle from "lucide-react/icons/loader-circle";

export function Spinner({ size = 14 }: { size?: number }) {
  return <LoaderCircle className="spin" size={size} aria-hidden="true" />;
}
