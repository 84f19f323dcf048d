// Every command a page calls, by the name it calls, with its arguments and its reply: the host's own
// commands (all of them, as the host registers them) and the service commands the pages use. `invoke`
// takes its types from here, so a command has one reply type wherever it is called.
import type { Config } from "../settings/config";

/** A command called without arguments: the page sends {}. */
type NoArgs = undefined;

interface Command<Args, Reply> {
  args: Args;
  reply: Reply;
}

/** A settings file the host could not load, and the name that the first save keeps it under. */
export interface UnreadableSettings {
  reason: string;
  keptAs: string;
}

/** What `ask_hotkey_reach` tells; the settings page checks every field before it trusts one. */
export interface HotkeyReachReply {
  reach: string;
  assignedTrigger?: string | null;
  problem?: string | null;
  askCommand?: string | null;
}

export interface HostCommands {
  greet: Command<{ name: string }, string>;
  test_popup: Command<NoArgs, string>;
  load_config: Command<NoArgs, Config | null>;
  save_config: Command<{ config: Config }, null>;
  track_event: Command<{ eventName: string; properties: Record<string, unknown> }, null>;
  test_capture: Command<NoArgs, null>;
  debug_config: Command<NoArgs, string>;
  minimize_to_tray: Command<NoArgs, null>;
  unreadable_config: Command<NoArgs, UnreadableSettings | null>;
  request_permissions: Command<NoArgs, null>;
  stop_recording_mode: Command<NoArgs, null>;
  get_cursor_position: Command<NoArgs, { x: number; y: number }>;
  show_response_popup: Command<NoArgs, null>;
  hide_response_popup: Command<NoArgs, null>;
  show_input_textarea: Command<NoArgs, null>;
  hide_input_textarea: Command<NoArgs, null>;
  read_file_as_base64: Command<{ path: string }, string>;
  start_recording_mode: Command<NoArgs, null>;
  show_loading_spinner: Command<NoArgs, null>;
  hide_loading_spinner: Command<NoArgs, null>;
  show_listening_popup: Command<NoArgs, null>;
  hide_listening_popup: Command<NoArgs, null>;
  get_autostart_enabled: Command<NoArgs, boolean>;
  set_autostart_enabled: Command<{ enabled: boolean }, boolean>;
  update_question_input: Command<{ questionInput: string }, null>;
  reregister_global_hotkeys: Command<{ req: { previousAsk: string; ask: string } }, null>;
  ask_hotkey_reach: Command<{ hotkey: string }, HotkeyReachReply | null>;
}

/** The head of a response the HTTP service has sent for; its body is read by `rid`. */
export interface HttpResponseHead {
  status: number;
  statusText: string;
  url: string;
  headers: [string, string][];
  rid: number;
}

export interface HttpClientConfig {
  method: string;
  url: string;
  headers: [string, string][];
  data: null;
  maxRedirections?: number;
}

type Labelled = { label: string };
type WindowAction = "minimize" | "close" | "hide" | "show" | "set_focus" | "start_dragging" | "internal_toggle_maximize";
type WindowQuery = { is_focused: boolean; is_visible: boolean; scale_factor: number; title: string };

export type WindowCommands = { [A in WindowAction as `plugin:window|${A}`]: Command<Labelled, null> } & {
  [Q in keyof WindowQuery as `plugin:window|${Q}`]: Command<Labelled, WindowQuery[Q]>;
};

export interface Monitor {
  id: unknown;
}

type Rid = { rid: number };
type EventAddress = { kind: "Any" } | { kind: "WebviewWindow"; label: string };

/** The service commands the pages call ("plugin:<service>|<command>"). */
export type ServiceCommands = WindowCommands & {
  "plugin:event|listen": Command<{ event: string; target: EventAddress; handler: number }, number>;
  "plugin:event|unlisten": Command<{ event: string; eventId: number }, null>;
  "plugin:event|emit": Command<{ event: string; payload: unknown }, null>;
  "plugin:event|emit_to": Command<{ target: EventAddress; event: string; payload: unknown }, null>;
  // The request's arguments, and its body after them when it has one.
  "plugin:http|fetch": Command<Uint8Array | { clientConfig: HttpClientConfig }, number>;
  "plugin:http|fetch_send": Command<Rid, HttpResponseHead>;
  // The next piece of the body, its last byte telling whether the body has ended.
  "plugin:http|fetch_read_body": Command<Rid, ArrayBuffer>;
  "plugin:http|fetch_cancel": Command<Rid, null>;
  "plugin:http|fetch_cancel_body": Command<Rid, null>;
  "plugin:screenshots|get_screenshotable_monitors": Command<NoArgs, Monitor[]>;
  "plugin:screenshots|get_monitor_screenshot": Command<{ id: unknown }, string>;
  "plugin:opener|open_url": Command<{ url: string }, null>;
};

export type Commands = HostCommands & ServiceCommands;
export type CommandName = keyof Commands;
export type HostCommandName = keyof HostCommands;
export type ServiceCommandName = keyof ServiceCommands;

/** The arguments after the command's name: none for a command without arguments. */
export type CommandArgs<K extends CommandName> = Commands[K]["args"] extends NoArgs ? [] : [args: Commands[K]["args"]];
export type CommandReply<K extends CommandName> = Commands[K]["reply"];

/** The commands called by name alone. */
export type BareCommandName = { [K in CommandName]: Commands[K]["args"] extends NoArgs ? K : never }[CommandName];

/** Calls a command; rejects with the host's error text. */
export type Invoke = <K extends CommandName>(command: K, ...args: CommandArgs<K>) => Promise<CommandReply<K>>;

// The names once more as records of the maps' keys: the compiler refuses a name missing from either
// list, or one its map does not have. The tests hold these lists against the host's own.
const HOST_COMMAND_KEYS: { readonly [K in HostCommandName]: null } = {
  greet: null,
  test_popup: null,
  load_config: null,
  save_config: null,
  track_event: null,
  test_capture: null,
  debug_config: null,
  minimize_to_tray: null,
  unreadable_config: null,
  request_permissions: null,
  stop_recording_mode: null,
  get_cursor_position: null,
  show_response_popup: null,
  hide_response_popup: null,
  show_input_textarea: null,
  hide_input_textarea: null,
  read_file_as_base64: null,
  start_recording_mode: null,
  show_loading_spinner: null,
  hide_loading_spinner: null,
  show_listening_popup: null,
  hide_listening_popup: null,
  get_autostart_enabled: null,
  set_autostart_enabled: null,
  update_question_input: null,
  reregister_global_hotkeys: null,
  ask_hotkey_reach: null,
};

const SERVICE_COMMAND_KEYS: { readonly [K in ServiceCommandName]: null } = {
  "plugin:window|minimize": null,
  "plugin:window|close": null,
  "plugin:window|hide": null,
  "plugin:window|show": null,
  "plugin:window|set_focus": null,
  "plugin:window|start_dragging": null,
  "plugin:window|internal_toggle_maximize": null,
  "plugin:window|is_focused": null,
  "plugin:window|is_visible": null,
  "plugin:window|scale_factor": null,
  "plugin:window|title": null,
  "plugin:event|listen": null,
  "plugin:event|unlisten": null,
  "plugin:event|emit": null,
  "plugin:event|emit_to": null,
  "plugin:http|fetch": null,
  "plugin:http|fetch_send": null,
  "plugin:http|fetch_read_body": null,
  "plugin:http|fetch_cancel": null,
  "plugin:http|fetch_cancel_body": null,
  "plugin:screenshots|get_screenshotable_monitors": null,
  "plugin:screenshots|get_monitor_screenshot": null,
  "plugin:opener|open_url": null,
};

export const HOST_COMMAND_NAMES = Object.keys(HOST_COMMAND_KEYS) as HostCommandName[];
export const SERVICE_COMMAND_NAMES = Object.keys(SERVICE_COMMAND_KEYS) as ServiceCommandName[];
