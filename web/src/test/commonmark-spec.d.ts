// The examples of the CommonMark specification, used as test data for the Markdown block split.
declare module "commonmark-spec" {
  export interface Example {
    markdown: string;
    html: string;
    section: string;
    number: number;
  }
  export const tests: readonly Example[];
}
