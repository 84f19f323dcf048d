import type { CommandArgs, CommandName, CommandReply } from "./hostCommands";
import { internals } from "./internals";

// Calls a host command or a "plugin:" service command; rejects with the host's error text.
export function invoke<K extends CommandName>(command: K, ...args: CommandArgs<K>): Promise<CommandReply<K>> {
  return internals().invoke<CommandReply<K>>(command, args[0]);
}
