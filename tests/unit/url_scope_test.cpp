/*
 * Checks URL normalizing, URL patterns and the scope decision built on them: a URL is normalized
 * first, then held against allow and deny patterns from command and global scopes. Two tests read
 * their rows from a shared JSON table; the others spell out defaults, refusals and the rule that a
 * bad pattern must not widen access.
 */
#include "url/url_scope.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "capability_test_paths.hpp"
#include "url/url.hpp"
#include "url/url_pattern.hpp"

namespace ovra {
namespace {

Json read_cases() {
  std::ifstream in{std::string(test::capability::url_cases)};
  return Json::parse(in);
}

GrantedScopes scopes_of(const Json& scope) {
  GrantedScopes scopes;
  scopes.command.push_back(
      ScopeValues{scope["allow"].get<std::vector<Json>>(), scope["deny"].get<std::vector<Json>>()});
  return scopes;
}

// The same table runs against the URL standard's reference implementations in the page tests.
TEST(UrlScope, SharedCaseTable) {
  const auto fixture = read_cases();
  // Guards against a table that was cut short, where the loop would pass without checking much; 51
  // rows is the least allowed.
  ASSERT_GT(fixture["cases"].size(), 50u);
  for (const auto& c : fixture["cases"]) {
    const auto url = c["url"].get<std::string>();
    SCOPED_TRACE(url);
    const auto normalized = normalize_url(url);
    if (c["normalized"].is_null()) {
      // The message is evaluated only when the check fails, and then normalized does hold a value
      // to dereference.
      EXPECT_FALSE(normalized.ok()) << *normalized;
      continue;
    }
    ASSERT_TRUE(normalized.ok()) << normalized.error();
    EXPECT_EQ(*normalized, c["normalized"].get<std::string>());
    const auto& scope = fixture["scopes"][c["scope"].get<std::string>()];
    // The scope is asked about the normalized text, not the row's spelling, so different spellings
    // of one URL get one answer.
    EXPECT_EQ(scope_admits_url(scopes_of(scope), *normalized), c["admitted"].get<bool>());
  }
}

TEST(UrlScope, GlobalScopeCountsAsWellAsCommandScopes) {
  GrantedScopes scopes;
  scopes.global.allow.push_back(Json{{"url", "https://example.com/*"}});
  EXPECT_TRUE(scope_admits_url(scopes, "https://example.com/a"));
  // An empty allow list with one deny: the command's deny beats the global allow for /a, while /b
  // still passes through the global allow.
  scopes.command.push_back(ScopeValues{{}, {Json{{"url", "https://example.com/a"}}}});
  EXPECT_FALSE(scope_admits_url(scopes, "https://example.com/a"));
  EXPECT_TRUE(scope_admits_url(scopes, "https://example.com/b"));
}

TEST(UrlScope, EmptyScopeAdmitsNothing) { EXPECT_FALSE(scope_admits_url(GrantedScopes{}, "https://example.com/")); }

TEST(UrlScope, UnusablePatternsFailClosed) {
  GrantedScopes allow_bad;
  // A named group, an object without a url and a number: none can serve as a pattern, and none may
  // admit the URL.
  allow_bad.global.allow = {Json{{"url", "https://example.com/:name"}}, Json{{"path", "$HOME"}}, Json(42)};
  EXPECT_FALSE(scope_admits_url(allow_bad, "https://example.com/x"));

  GrantedScopes deny_bad;
  // The allow pattern alone would admit this URL. The deny names another host but can't be read as
  // a pattern, so it must refuse everything rather than be dropped.
  deny_bad.global.allow = {Json("https://*")};
  deny_bad.global.deny = {Json{{"url", "https://(evil).example/*"}}};
  EXPECT_FALSE(scope_admits_url(deny_bad, "https://example.com/x"));
}

TEST(UrlScope, PlainTextValuesArePatternsToo) {
  GrantedScopes scopes;
  scopes.global.allow = {Json("https://example.com/*")};
  EXPECT_TRUE(scope_admits_url(scopes, "https://example.com/x"));
}

TEST(UrlScope, RefusalMessage) {
  EXPECT_EQ(url_not_allowed_message("https://api.groq.com/v1"),
            "url not allowed on the configured scope: https://api.groq.com/v1");
}

struct PatternCase {
  const char* pattern;
  const char* url;
  bool matches;
};

TEST(UrlPattern, ConstructorStringDefaults) {
  const PatternCase cases[] = {
      // A bare "/" or missing path, and a missing or empty query and fragment, match anything.
      {"https://example.com/", "https://example.com/deep/path?q#f", true},
      {"https://example.com", "https://example.com/deep", true},
      {"https://example.com/a?", "https://example.com/a?q=1", true},
      {"https://example.com/a#", "https://example.com/a#top", true},
      // Given parts are exact.
      {"https://example.com/a", "https://example.com/a/b", false},
      {"https://example.com/a?q=1", "https://example.com/a?q=2", false},
      {"https://example.com/a/*", "https://example.com/a/b/c", true},
      {"https://*.example.com/*", "https://api.example.com/x", true},
      {"https://*.example.com/*", "https://example.com/x", false},
      // Ports: none given means the default port only; a given port is exact.
      {"http://127.0.0.1:8080/*", "http://127.0.0.1:8080/v1", true},
      {"http://127.0.0.1:8080/*", "http://127.0.0.1:8081/v1", false},
      {"http://127.0.0.1:8080/*", "http://127.0.0.1/v1", false},
      {"https://example.com:443/*", "https://example.com/x", true},
      {"https://example.com:0000000443/*", "https://example.com/x", true},
      {"https://example.com:*/*", "https://example.com:1234/x", true},
      // Pattern hosts are canonical like URL hosts.
      {"https://EXAMPLE.com/*", "https://example.com/x", true},
      {"https://0x7f.1/*", "https://127.0.0.1/x", true},
      // A pattern without an authority matches only URLs without a host.
      {"mailto:*", "mailto:a@example.com", true},
      {"mailto:*", "mailto://example.com/", false},
      {"HTTPS://example.com/*", "https://example.com/x", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.url);
    const auto pattern = UrlPattern::create(c.pattern);
    ASSERT_TRUE(pattern.ok()) << pattern.error();
    const auto url = parse_url(c.url);
    ASSERT_TRUE(url.ok()) << url.error();
    EXPECT_EQ(pattern->test(*url), c.matches);
  }
}

// Held against the URL Pattern reference implementation in the page tests as well.
TEST(UrlPattern, SharedPatternTable) {
  const auto fixture = read_cases();
  ASSERT_GT(fixture["patterns"].size(), 10u);
  for (const auto& c : fixture["patterns"]) {
    const auto text = c["pattern"].get<std::string>();
    SCOPED_TRACE(text);
    const auto pattern = UrlPattern::create(text);
    if (c.value("refused", false)) {
      EXPECT_FALSE(pattern.ok());
      continue;
    }
    ASSERT_TRUE(pattern.ok()) << pattern.error();
    const auto url = parse_url(c["url"].get<std::string>());
    ASSERT_TRUE(url.ok()) << url.error();
    EXPECT_EQ(pattern->test(*url), c["matches"].get<bool>());
  }
}

TEST(UrlPattern, RefusesSyntaxBeyondWildcards) {
  // Port 65536 is one past the largest, 65535, and 80a isn't a number. The first two and the last
  // lack a fixed scheme, and the others use groups, modifiers, escapes, brackets or letters
  // outside ASCII.
  for (const char* text :
       {"example.com/*", ":8080/*", "https://example.com/:id", "https://example.com/(a|b)", "https://example.com/{a}?",
        "https://example.com/a+", "https://ex\\ample.com/", "https://[::1]/*", "https://example.com:80a/",
        "https://example.com:65536/*", "https://exämple.com/*", "*://example.com/"}) {
    EXPECT_FALSE(UrlPattern::create(text).ok()) << text;
  }
}

TEST(Url, RefusesInvalidUtf8AndRelativeInput) {
  // 0xff never occurs in UTF-8 and 0xc3 opens a two-byte character whose second byte is missing; a
  // scheme can't start with a digit.
  for (const std::string& text : {std::string("https://example.com/\xff"), std::string("https://example.com/\xc3"),
                                  std::string("/relative/path"), std::string(""), std::string("1http://x/")}) {
    EXPECT_FALSE(normalize_url(text).ok()) << text;
  }
}

TEST(Url, OtherSchemesKeepTheirShape) {
  EXPECT_EQ(*normalize_url("ovra://localhost/index.html"), "ovra://localhost/index.html");
  // The host keeps its capitals, unlike in https, but dot segments are still resolved: /a/../b
  // becomes /b.
  EXPECT_EQ(*normalize_url("ovra://LocalHost/a/../b"), "ovra://LocalHost/b");
  // Dropping a/.. leaves //b, which would read as a host when parsed again, so /. is put in front
  // of it.
  EXPECT_EQ(*normalize_url("foo:/a/..//b"), "foo:/.//b");
  EXPECT_EQ(*normalize_url("foo://host"), "foo://host");
}

}  // namespace
}  // namespace ovra
