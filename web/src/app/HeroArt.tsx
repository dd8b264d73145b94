import Folder from "lucide-react/icons/folder";

// Decorative only: a tilted window with a miniature treemap, orbits and a floating brand card.
export function HeroArt() {
  return (
    <div className="hero-art" aria-hidden="true">
      <span className="orbit orbit-one" />
      <span className="orbit orbit-two" />
      <span className="art-glow" />
      <div className="art-window">
        <div className="art-window-top">
          <span />
          <span />
          <span />
        </div>
        <div className="art-map">
          <span className="art-block block-one">
            <Folder size={22} />
          </span>
          <span className="art-block block-two">
            <Folder size={16} />
          </span>
          <span className="art-block block-three" />
          <span className="art-block block-four" />
          <span className="art-block block-five" />
          <span className="art-block block-six" />
        </div>
        <div className="art-window-bottom">
          <span />
          <span />
          <span />
        </div>
      </div>
      <div className="art-floating">
        <img src="/brand/kestova-mark.png" alt="" />
        <span>
          A place for
          <br />
          every byte.
        </span>
      </div>
      <span className="art-spark spark-one">+</span>
      <span className="art-spark spark-two">+</span>
    </div>
  );
}
