// The bench's reference page for a streamed answer: it takes the pieces its host pushes, and once
// per animation frame renders the whole text so far as GitHub-flavoured Markdown with the popup's
// renderer, as a plain page would. When its host says the answer has ended, it renders the last
// frame and tells the host.
import { createRoot } from "react-dom/client";
import ReactMarkdown from "react-markdown";
import remarkGfm from "remark-gfm";

interface ReferenceWindow {
  piece: (text: string) => void;
  end: () => void;
  webkit: { messageHandlers: { shown: { postMessage: (value: number) => void } } };
}

const page = window as unknown as ReferenceWindow;
const root = createRoot(document.getElementById("answer")!);
let text = "";
let pending = false;
let ended = false;

function render(): void {
  pending = false;
  root.render(<ReactMarkdown remarkPlugins={[remarkGfm]}>{text}</ReactMarkdown>);
  // The render is committed once the next frame starts; the host hears of the end after it.
  if (ended) requestAnimationFrame(() => page.webkit.messageHandlers.shown.postMessage(text.length));
}

function renderNextFrame(): void {
  if (pending) return;
  pending = true;
  requestAnimationFrame(render);
}

page.piece = (piece) => {
  text += piece;
  renderNextFrame();
};
page.end = () => {
  ended = true;
  renderNextFrame();
};
