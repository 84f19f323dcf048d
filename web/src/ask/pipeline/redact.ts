// Key material out of any text bound for the console or the popup: the configured key wherever it
// appears, and the fragments of keys that provider error bodies echo ("sk-test****7890").
const MASK = "[redacted]";

const KEY_LIKE: readonly RegExp[] = [
  /\b(?:sk|pk|rk)-[A-Za-z0-9_*-]{4,}/g, // OpenAI, Anthropic ("sk-ant-"), OpenRouter ("sk-or-")
  /\bAIza[0-9A-Za-z_-]{8,}/g, // Google
  /[*•]{3,}[A-Za-z0-9_-]*/g, // a key shown with its middle starred out
  /\b[A-Za-z0-9_-]{32,}\b/g, // any long token
];

export function redactSecrets(text: string, apiKey?: string): string {
  let redacted = text;
  if (apiKey && apiKey.length >= 4) redacted = redacted.split(apiKey).join(MASK);
  for (const pattern of KEY_LIKE) redacted = redacted.replace(pattern, MASK);
  return redacted;
}
