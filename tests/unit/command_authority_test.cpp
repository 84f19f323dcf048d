/*
 * Checks the command authority built into the program and the matching rules beneath it. The first
 * tests pin the built tables: manifests, allowed commands with their window labels, and scopes.
 * Then resolve_access turns a command, window, webview and page origin into the matching grant
 * entries or nothing, and granted_scopes turns those entries into scope values. A hand-made
 * capability covers remote pages, webview labels and denials, which the built tables do not
 * contain. Label patterns and page origins are tested on their own at the end. A change to the
 * manifests or grants shows up here as changed counts.
 */
#include "context/command_authority.hpp"

#include <gtest/gtest.h>

#include <set>

#include "build_settings.hpp"
#include "context/label_pattern.hpp"
#include "context/page_origin.hpp"

namespace ovra::context {
namespace {

// Built on first use and then shared by the tests. A build error is thrown with its message; the
// static then stays unset, so the next caller tries again and fails too, instead of using a
// half-built authority.
const CommandAuthority& authority() {
  static const CommandAuthority built = [] {
    auto result = build_command_authority();
    if (!result) throw std::runtime_error(result.error());
    return std::move(*result);
  }();
  return built;
}

const PageOrigin local = PageOrigin::local_page();

TEST(CommandAuthorityManifests, EighteenInKeyOrderWithTheirCounts) {
  // The sizes of one manifest's tables. The default set is stored apart and does not count among
  // the sets; defaults is the number of names inside it.
  struct Row {
    const char* key;
    std::size_t permissions, sets, defaults;
  };
  // Each command gives an allow- and a deny- permission, so the counts are even, as 28 for 14
  // commands. The 7 of opener are three such pairs and allow-default-urls. The manifest "core" has
  // nothing of its own, so its nine defaults refer to other manifests.
  const Row rows[] = {
      {"autostart", 6, 0, 3},      {"core", 0, 0, 9},
      {"core:app", 28, 0, 7},      {"core:event", 8, 0, 4},
      {"core:image", 10, 0, 5},    {"core:menu", 44, 0, 22},
      {"core:path", 16, 0, 8},     {"core:resources", 2, 0, 1},
      {"core:tray", 22, 0, 11},    {"core:webview", 36, 0, 4},
      {"core:window", 152, 0, 26}, {"dialog", 10, 0, 3},
      {"fs", 140, 151, 3},         {"global-shortcut", 10, 0, 0},
      {"http", 10, 0, 5},          {"notification", 32, 0, 16},
      {"opener", 7, 0, 3},         {"screenshots", 14, 0, 7},
  };
  const auto& manifests = authority().manifests();
  // Must hold before the loop, which advances the iterator once for each row without checking for
  // the end.
  ASSERT_EQ(manifests.size(), std::size(rows));
  auto it = manifests.begin();
  std::size_t permissions = 0, sets = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.key);
    // The manifests are iterated in key order, so a new row belongs at its sorted place and not at
    // the end.
    const auto& [key, manifest] = *it++;
    EXPECT_EQ(key, row.key);
    EXPECT_EQ(manifest.permissions.size(), row.permissions);
    EXPECT_EQ(manifest.permission_sets.size(), row.sets);
    ASSERT_TRUE(manifest.default_set.has_value());
    EXPECT_EQ(manifest.default_set->identifier, "default");
    EXPECT_EQ(manifest.default_set->description, "");
    EXPECT_EQ(manifest.default_set->permissions.size(), row.defaults);
    EXPECT_FALSE(manifest.global_scope_schema.has_value());
    for (const auto& [id, permission] : manifest.permissions) {
      EXPECT_EQ(id, permission.identifier);
      EXPECT_FALSE(permission.description.has_value());
      EXPECT_FALSE(permission.platforms.has_value());
      EXPECT_EQ(permission.version, 0u);
      EXPECT_FALSE(permission.scope.deny.has_value());
    }
    permissions += manifest.permissions.size();
    sets += manifest.permission_sets.size();
  }
  EXPECT_EQ(permissions, 547u);
  EXPECT_EQ(sets, 151u);
}

TEST(CommandAuthorityManifests, PermissionContents) {
  const auto& m = authority().manifests();
  const auto& app = m.at("core:app").permissions;
  // The first and last identifiers pin the sorted range: a new one that sorts outside it changes
  // these lines.
  EXPECT_EQ(app.begin()->first, "allow-app-hide");
  EXPECT_EQ(app.rbegin()->first, "deny-version");
  EXPECT_EQ(m.at("core:window").permissions.begin()->first, "allow-available-monitors");
  EXPECT_EQ(m.at("core:window").permissions.rbegin()->first, "deny-unminimize");
  EXPECT_EQ(m.at("core:tray").permissions.rbegin()->first, "deny-set-visible");
  const auto& menu = m.at("core:menu").permissions.at("allow-set-as-windows-menu-for-nsapp");
  // The first list holds the allowed commands, the second the denied ones. Identifiers are written
  // with dashes, commands with underscores.
  EXPECT_EQ(menu.commands, (PermissionCommands{{"set_as_windows_menu_for_nsapp"}, {}}));
  EXPECT_FALSE(menu.scope.allow.has_value());
  EXPECT_EQ(m.at("core:path").permissions.at("deny-resolve-directory").commands,
            (PermissionCommands{{}, {"resolve_directory"}}));
  // An identifier need not carry the name of its command: both ask and confirm act on message.
  // That is why the call table below expects plugin:dialog|ask to be refused.
  EXPECT_EQ(m.at("dialog").permissions.at("deny-confirm").commands, (PermissionCommands{{}, {"message"}}));
  EXPECT_EQ(m.at("dialog").permissions.at("allow-ask").commands, (PermissionCommands{{"message"}, {}}));

  // This permission has a scope but no command, so it opens no call by itself. Its four patterns
  // become the global scope of opener, as the Scopes test checks.
  const auto& opener = m.at("opener").permissions.at("allow-default-urls");
  EXPECT_EQ(opener.commands, PermissionCommands{});
  const std::vector<Json> urls{Json{{"url", "mailto:*"}}, Json{{"url", "tel:*"}}, Json{{"url", "http://*"}},
                               Json{{"url", "https://*"}}};
  EXPECT_EQ(opener.scope.allow, urls);
  EXPECT_EQ(m.at("core").default_set->permissions.front(), "core:path:default");
}

TEST(CommandAuthorityManifests, FileSystemManifest) {
  const auto& fs = authority().manifests().at("fs");
  EXPECT_EQ(fs.permissions.begin()->first, "allow-copy-file");
  EXPECT_EQ(fs.permissions.rbegin()->first, "write-files");
  // The neighbours check the sort order. A dash sorts before the letters, so scope-app-recursive
  // still comes before scope-appcache.
  EXPECT_EQ(std::next(fs.permissions.find("scope"))->first, "scope-app");
  EXPECT_EQ(std::next(fs.permissions.find("scope-app-recursive"))->first, "scope-appcache");
  // The two sides are not mirror images: allowing covers the follow-up command as well, while
  // denying names only the first one.
  EXPECT_EQ(fs.permissions.at("allow-read-text-file-lines").commands,
            (PermissionCommands{{"read_text_file_lines", "read_text_file_lines_next"}, {}}));
  EXPECT_EQ(fs.permissions.at("deny-read-text-file-lines").commands,
            (PermissionCommands{{}, {"read_text_file_lines"}}));
  EXPECT_EQ(fs.permissions.at("allow-write-file").commands, (PermissionCommands{{"write_file", "open", "write"}, {}}));
  EXPECT_EQ(fs.permissions.at("create-app-specific-dirs").commands,
            (PermissionCommands{{"mkdir", "scope-app-index"}, {}}));

  // Reads scope.allow without testing it, so pass only identifiers that have an allow list whose
  // entries all hold a path.
  const auto paths = [&](const char* id) {
    std::vector<std::string> out;
    for (const auto& value : *fs.permissions.at(id).scope.allow) out.push_back(value.at("path"));
    return out;
  };
  EXPECT_EQ(paths("scope-app"),
            (std::vector<std::string>{"$APPCONFIG", "$APPCONFIG/*", "$APPDATA", "$APPDATA/*", "$APPLOCALDATA",
                                      "$APPLOCALDATA/*", "$APPCACHE", "$APPCACHE/*", "$APPLOG", "$APPLOG/*"}));
  EXPECT_EQ(paths("scope-app-index").size(), 5u);
  EXPECT_EQ(paths("scope-exe-recursive"), (std::vector<std::string>{"$EXE", "$EXE/**"}));
  EXPECT_EQ(paths("scope-exe-index"), (std::vector<std::string>{"$EXE"}));
  std::size_t with_paths = 0;
  // has_value() adds 1 or 0, so this counts the permissions that carry an allow list.
  for (const auto& [id, permission] : fs.permissions) with_paths += permission.scope.allow.has_value();
  EXPECT_EQ(with_paths, 75u);
  for (const char* empty : {"scope", "deny-webview-data-linux", "deny-webview-data-windows"}) {
    EXPECT_EQ(fs.permissions.at(empty).commands, PermissionCommands{}) << empty;
    EXPECT_FALSE(fs.permissions.at(empty).scope.allow.has_value()) << empty;
  }

  EXPECT_EQ(fs.permission_sets.begin()->first, "allow-app-meta");
  EXPECT_EQ(fs.permission_sets.rbegin()->first, "deny-default");
  // The default set is kept in default_set and is missing here, whereas deny-default is an
  // ordinary set.
  EXPECT_FALSE(fs.permission_sets.contains("default"));
  EXPECT_FALSE(fs.permission_sets.contains("allow-app-read-index"));
  // These sets pair a group of commands with the paths they may touch; neither half does the work
  // of the other.
  EXPECT_EQ(fs.permission_sets.at("allow-app-meta").permissions,
            (std::vector<std::string>{"read-meta", "scope-app-index"}));
  EXPECT_EQ(fs.permission_sets.at("allow-app-read").permissions, (std::vector<std::string>{"read-all", "scope-app"}));
  EXPECT_EQ(fs.permission_sets.at("allow-download-write-recursive").permissions,
            (std::vector<std::string>{"write-all", "scope-download-recursive"}));
  for (const auto& [id, set] : fs.permission_sets) EXPECT_EQ(set.description, "") << id;
}

TEST(CommandAuthorityTables, GrantedKeysAndEntries) {
  // Walks all granted commands once, collecting the totals that are compared after the loop.
  const auto& allowed = authority().allowed();
  std::size_t entries = 0;
  std::set<std::string> doubled;
  std::map<std::string, std::size_t> per_module;
  for (const auto& [key, list] : allowed) {
    entries += list.size();
    if (list.size() == 2) doubled.insert(key);
    // Cuts the module out of the key: in "plugin:event|listen" the prefix takes 7 characters and
    // the bar is at 12, so 12 - 7 = 5 characters remain, "event".
    per_module[key.substr(7, key.find('|') - 7)] += 1;
    for (std::size_t i = 0; i < list.size(); ++i) {
      SCOPED_TRACE(key);
      const auto& entry = list[i];
      EXPECT_FALSE(entry.remote.has_value());
      // The grants do not differ by window: each entry carries five labels, and the three checked
      // ones sit at the same places throughout.
      ASSERT_EQ(entry.windows.size(), 5u);
      EXPECT_EQ(entry.windows[0].text(), "input-textarea");
      EXPECT_EQ(entry.windows[3].text(), "main");
      EXPECT_EQ(entry.windows[4].text(), "response-popup");
      EXPECT_TRUE(entry.webviews.empty());
      // Fetch has two entries, and only its second one carries a scope id. It is the key 1 that
      // the Scopes test looks up.
      const bool scoped = key == "plugin:http|fetch" && i == 1;
      EXPECT_EQ(entry.scope_id, scoped ? std::optional<std::uint64_t>(1) : std::nullopt);
    }
  }
  EXPECT_EQ(allowed.size(), 152u);
  // The 152 keys and the 22 doubled ones listed below give 152 + 22 = 174, which fits one entry
  // for each of the others.
  EXPECT_EQ(entries, 174u);
  EXPECT_EQ(authority().granted_keys().size(), 152u);
  EXPECT_TRUE(authority().denied().empty());
  const std::set<std::string> expected_doubled{
      "plugin:event|emit",      "plugin:event|listen",     "plugin:http|fetch",
      "plugin:menu|append",     "plugin:menu|get",         "plugin:menu|insert",
      "plugin:menu|new",        "plugin:menu|popup",       "plugin:menu|prepend",
      "plugin:menu|remove",     "plugin:path|basename",    "plugin:path|dirname",
      "plugin:path|extname",    "plugin:path|is_absolute", "plugin:path|join",
      "plugin:path|normalize",  "plugin:path|resolve",     "plugin:path|resolve_directory",
      "plugin:tray|new",        "plugin:tray|set_icon",    "plugin:tray|set_menu",
      "plugin:tray|set_tooltip"};
  EXPECT_EQ(doubled, expected_doubled);
  // Modules drop the "core:" of their manifest, so the 22 defaults of core:menu are counted under
  // "menu". The values add up to the 152 keys.
  const std::map<std::string, std::size_t> expected_modules{
      {"app", 7},         {"autostart", 3}, {"dialog", 3},        {"event", 4},  {"fs", 18},  {"http", 5},
      {"image", 5},       {"menu", 22},     {"notification", 16}, {"opener", 2}, {"path", 8}, {"resources", 1},
      {"screenshots", 7}, {"tray", 11},     {"webview", 5},       {"window", 35}};
  EXPECT_EQ(per_module, expected_modules);
}

TEST(CommandAuthorityTables, Scopes) {
  const auto& scopes = authority().command_scopes();
  ASSERT_EQ(scopes.size(), 1u);
  // Throws if the id is absent, so a renumbered scope fails here as well as in the entries test.
  const auto& fetch = scopes.at(1);
  std::vector<Json> expected;
  // Vectors are compared element by element, so the order of the origins counts as well as their
  // number.
  for (const auto origin : {build::origin::gemini, build::origin::openai, build::origin::anthropic,
                            build::origin::openrouter, build::origin::elevenlabs, build::origin::modelHub,
                            build::origin::modelHubFiles, build::origin::modelHubFilesUs}) {
    expected.push_back(Json{{"url", std::string(origin) + "/*"}});
  }
  EXPECT_EQ(fetch.allow, expected);
  EXPECT_TRUE(fetch.deny.empty());

  // Global scopes are keyed by module and not by command. The one for fs exists with both lists
  // empty, so it names no path.
  const auto& globals = authority().global_scopes();
  ASSERT_EQ(globals.size(), 2u);
  EXPECT_TRUE(globals.at("fs").allow.empty());
  EXPECT_TRUE(globals.at("fs").deny.empty());
  // Compared with the manifest instead of a second copy of the list, so the two places cannot
  // drift apart.
  EXPECT_EQ(globals.at("opener").allow,
            authority().manifests().at("opener").permissions.at("allow-default-urls").scope.allow);
  EXPECT_TRUE(globals.at("opener").deny.empty());
}

// One call and the number of grant entries that must match it; a command granted twice, such as
// event|listen, expects 2.
struct CallCase {
  const char* command;
  const char* window;
  bool local;
  std::size_t entries;  // 0: refused
};

TEST(CommandAuthorityAccess, CallTable) {
  // Commands and labels must match whole and in the same case: "main2", "Window" and "Close" are
  // refused. So are names that are no complete plugin key, such as "load_config" or
  // "plugin:window", and any call from the remote page, as no built entry has a remote context.
  const CallCase cases[] = {
      {"plugin:window|close", "main", true, 1},
      {"plugin:window|minimize", "main", true, 1},
      {"plugin:window|set_position", "main", true, 0},
      {"plugin:window|close", "settings", true, 0},
      {"plugin:window|close", "main2", true, 0},
      {"plugin:window|close", "", true, 0},
      {"plugin:window|close", "main", false, 0},
      {"plugin:http|fetch", "response-popup", false, 0},
      {"plugin:Window|close", "main", true, 0},
      {"plugin:window|Close", "main", true, 0},
      {"plugin:global-shortcut|register", "main", true, 0},
      {"plugin:app|version", "input-textarea", true, 1},
      {"plugin:app|app_hide", "main", true, 0},
      {"plugin:app|set_app_theme", "main", true, 0},
      {"plugin:fs|scope-app-index", "main", true, 1},
      {"plugin:fs|scope-app-recursive", "loading-spinner", true, 1},
      {"plugin:fs|write_file", "main", true, 1},
      {"plugin:fs|size", "main", true, 0},
      {"plugin:opener|open_path", "main", true, 0},
      {"plugin:dialog|ask", "main", true, 0},
      {"plugin:event|listen", "listening-popup", true, 2},
      {"plugin:http|fetch", "input-textarea", true, 2},
      {"plugin:screenshots|get_monitor_screenshot", "main", true, 1},
      {"plugin:webview|create_webview_window", "main", true, 1},
      {"plugin:webview|webview_close", "main", true, 0},
      {"load_config", "main", true, 0},
      {"plugin:window", "main", true, 0},
      {"", "main", true, 0},
  };
  const auto remote = PageOrigin::remote_page("https://example.com/");
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " from " + c.window + (c.local ? "" : " (remote)"));
    // The label is passed as both window and webview. The built entries list no webview labels, so
    // the window decides. No result counts as 0 entries.
    const auto result = authority().resolve_access(c.command, c.window, c.window, c.local ? local : remote);
    EXPECT_EQ(result ? result->size() : 0u, c.entries);
  }
}

TEST(CommandAuthorityAccess, EveryModuleCommandIsRefusedToAnUnknownWindow) {
  for (const auto& key : authority().granted_keys()) {
    EXPECT_FALSE(authority().resolve_access(key, "devtools", "devtools", local)) << key;
    // The same key must pass for main, which shows that the refusal above is due to the label and
    // not to the key.
    EXPECT_TRUE(authority().resolve_access(key, "main", "main", local)) << key;
  }
}

TEST(CommandAuthorityAccess, GrantedScopes) {
  const auto fetch = authority().resolve_access("plugin:http|fetch", "main", "main", local);
  ASSERT_TRUE(fetch);
  // Both fetch entries go in, but the unscoped one adds nothing, so a single scope with the eight
  // origins comes out.
  const auto scopes = authority().granted_scopes("plugin:http|fetch", *fetch);
  ASSERT_EQ(scopes.command.size(), 1u);
  EXPECT_EQ(scopes.command[0].allow.size(), 8u);
  // There is no global scope for http; the lookup gives an empty one and not an error.
  EXPECT_TRUE(scopes.global.allow.empty());

  const auto open = authority().resolve_access("plugin:opener|open_url", "main", "main", local);
  ASSERT_TRUE(open);
  const auto opener = authority().granted_scopes("plugin:opener|open_url", *open);
  // Without a scope id the command list stays empty, and the limits come from the global scope of
  // opener alone.
  EXPECT_TRUE(opener.command.empty());
  EXPECT_EQ(opener.global.allow.size(), 4u);

  const auto read = authority().resolve_access("plugin:fs|read_file", "main", "main", local);
  ASSERT_TRUE(read);
  const auto fs = authority().granted_scopes("plugin:fs|read_file", *read);
  EXPECT_TRUE(fs.command.empty());
  EXPECT_TRUE(fs.global.allow.empty());
  EXPECT_TRUE(fs.global.deny.empty());
}

// A capability unlike this program's: remote pages, webview labels, wildcards, a denied command.
ResolvedCapability sample_capability() {
  ResolvedCapability capability;
  // The fields are the context, the window labels, the webview labels and the scope id. A default
  // context stands for local pages, one with a pattern for remote pages that match it.
  const GrantEntry local_main{ExecutionContext{}, {"main"}, {}, std::nullopt};
  const GrantEntry remote_docs{ExecutionContext{"https://docs.example.com/*"}, {"overlay-*"}, {}, std::nullopt};
  // Has no window label, so the webview alone can match. The 7 refers to the command scope stored
  // under that number below.
  const GrantEntry webview_only{ExecutionContext{}, {}, {"panel-[0-9]"}, 7};
  capability.allowed["plugin:demo|a"] = {local_main, remote_docs};
  capability.allowed["plugin:demo|b"] = {webview_only};
  capability.allowed["plugin:demo|c"] = {local_main};
  // The same entry is both allowed and denied, so this command tells whether the denial wins.
  capability.denied["plugin:demo|c"] = {local_main};
  capability.command_scopes[7] = ScopeValues{{Json{{"url", "https://x.example/*"}}}, {}};
  capability.global_scopes["demo"] = ScopeValues{{Json("g")}, {}};
  return capability;
}

TEST(CommandAuthorityAccess, RemoteContextsWebviewsAndDenials) {
  Manifests manifests;
  manifests["demo"] = PermissionManifest{};
  auto created = CommandAuthority::create(manifests, sample_capability());
  ASSERT_TRUE(created.ok()) << created.error();
  const auto& sample = *created;
  const auto docs = PageOrigin::remote_page("https://docs.example.com/guide");
  const auto other = PageOrigin::remote_page("https://evil.example/");

  const auto local_a = sample.resolve_access("plugin:demo|a", "main", "main", local);
  ASSERT_TRUE(local_a);
  EXPECT_EQ(local_a->size(), 1u);
  // Label and origin have to match within one entry. The overlay label belongs to the remote entry
  // and main to the local one, so each is refused with the other's kind of page, here and in the
  // last check on this command.
  EXPECT_FALSE(sample.resolve_access("plugin:demo|a", "overlay-1", "x", local));
  const auto remote_a = sample.resolve_access("plugin:demo|a", "overlay-1", "x", docs);
  ASSERT_TRUE(remote_a);
  EXPECT_TRUE(remote_a->front().remote.has_value());
  EXPECT_FALSE(sample.resolve_access("plugin:demo|a", "overlay-1", "x", other));
  EXPECT_FALSE(sample.resolve_access("plugin:demo|a", "main", "main", docs));

  EXPECT_TRUE(sample.resolve_access("plugin:demo|b", "anything", "panel-3", local));
  // A window called panel-3 does not make up for the webview, and panel-33 has one digit more than
  // panel-[0-9] takes.
  EXPECT_FALSE(sample.resolve_access("plugin:demo|b", "panel-3", "panel-33", local));
  EXPECT_FALSE(sample.resolve_access("plugin:demo|c", "main", "main", local));

  const auto b = sample.resolve_access("plugin:demo|b", "w", "panel-1", local);
  const auto scopes = sample.granted_scopes("plugin:demo|b", *b);
  ASSERT_EQ(scopes.command.size(), 1u);
  EXPECT_EQ(scopes.command[0].allow.front(), (Json{{"url", "https://x.example/*"}}));
  // The global scope is found by the module "demo" in the key, whichever entry granted the call.
  EXPECT_EQ(scopes.global.allow, std::vector<Json>{Json("g")});
}

TEST(CommandAuthorityAccess, CreationRefusesBadPatternsAndMissingScopes) {
  // Each part starts from a new sample and changes one thing, so the earlier changes do not carry
  // over.
  auto bad_label = sample_capability();
  // The character class is never closed, so the label cannot be compiled.
  bad_label.allowed["plugin:demo|a"].front().windows = {"main[0-"};
  EXPECT_FALSE(CommandAuthority::create({}, bad_label).ok());

  auto bad_remote = sample_capability();
  // The last entry is the remote one; a named part such as ":page" is not accepted in its pattern.
  bad_remote.allowed["plugin:demo|a"].back().context.remote_url_pattern = "https://docs.example.com/:page";
  EXPECT_FALSE(CommandAuthority::create({}, bad_remote).ok());

  auto missing_scope = sample_capability();
  // The entry for plugin:demo|b still refers to scope 7, so creation has to notice an id that
  // leads nowhere instead of leaving it to the first call.
  missing_scope.command_scopes.clear();
  EXPECT_FALSE(CommandAuthority::create({}, missing_scope).ok());
}

TEST(LabelPattern, Matching) {
  struct Case {
    const char* pattern;
    const char* label;
    bool matches;
  };
  // A star takes any run of characters, even an empty one, and a question mark exactly one. Both
  // "!" and "^" negate a class, and a "]" right after the opening bracket is an ordinary member,
  // so "[]]x" matches "]x". The whole label must be used up: "w[0-9]" takes "w7" but not "w10".
  const Case cases[] = {
      {"main", "main", true},
      {"main", "main2", false},
      {"main", "Main", false},
      {"overlay-*", "overlay-", true},
      {"overlay-*", "overlay-a-b", true},
      {"*-popup", "response-popup", true},
      {"?ain", "main", true},
      {"?ain", "ain", false},
      {"[mn]ain", "nain", true},
      {"[!m]ain", "main", false},
      {"[^m]ain", "rain", true},
      {"w[0-9]", "w7", true},
      {"w[0-9]", "w10", false},
      {"[]]x", "]x", true},
      {"*", "", true},
      {"a**b", "ab", true},
  };
  for (const auto& c : cases) {
    const auto pattern = LabelPattern::compile(c.pattern);
    ASSERT_TRUE(pattern.ok()) << c.pattern;
    EXPECT_EQ(pattern->matches(c.label), c.matches) << c.pattern << " ~ " << c.label;
  }
  // A class without its closing bracket is an error and is not read as plain text.
  for (const char* bad : {"[abc", "main[", "[!"}) EXPECT_FALSE(LabelPattern::compile(bad).ok()) << bad;
}

TEST(PageOrigin, OnlyTheAppOriginIsLocal) {
  struct Case {
    const char* url;
    bool local;
  };
  const Case cases[] = {
      {"ovra://localhost/index.html", true},
      {"ovra://localhost", true},
      {"OVRA://localhost/popup.html", true},
      {"ovra://localhost:8080/", false},
      {"ovra://localhost.evil/", false},
      {"ovra://evil/localhost", false},
      {"ovra://LOCALHOST/", false},
      {"https://localhost/", false},
      {"http://localhost/", false},
      {"about:blank", false},
      {"", false},
      {"ovra:localhost", false},
  };
  for (const auto& c : cases) {
    const auto origin = origin_of_page(c.url);
    EXPECT_EQ(origin.local, c.local) << c.url;
    // A local origin carries no URL, while a remote one keeps the page's URL unchanged, down to
    // the empty string.
    EXPECT_EQ(origin.url, c.local ? "" : c.url);
  }
}

}  // namespace
}  // namespace ovra::context
