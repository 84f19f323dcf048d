// The settings record: its JSON forms, the decoders' error texts, the hotkey payload.
#include "settings/config.hpp"

#include <gtest/gtest.h>

#include <string>

#include "ask/hotkeys_payload.hpp"

namespace ovra::settings {
namespace {

// Succeeds when `error` is empty; otherwise fails with exactly that text.
template <class Decoded>
void expect_outcome(const Decoded& decoded, const std::string& error) {
  // An empty `error` doubles as the mark for a case that must decode, so a table row with no text
  // asserts success.
  if (error.empty()) {
    // Streaming the decoder's own text shows which check refused the input when a case that should
    // decode does not.
    EXPECT_TRUE(decoded.ok()) << decoded.error();
  } else {
    // ASSERT leaves this helper before error() is read from a successful result. It returns from
    // the helper alone, so the calling test runs on after a failure and must check ok() again
    // before it dereferences.
    ASSERT_FALSE(decoded.ok());
    EXPECT_EQ(decoded.error(), error);
  }
}

// The four required entries, to be completed by each case.
constexpr const char* required =
    R"("apiKey":"k","personality":"balanced","hotkey":"Alt+Space","launchOnStartup":false)";

// `entries` is raw JSON text without a leading comma. An empty string adds no comma either, since
// `{...,}` would be a syntax error. With no entries the text is 84 characters long, and the
// columns expected for TrailingCharacters (85) and NumberOutOfRange (93) are counted from that, so
// changing `required` shifts them.
std::string object_with(const std::string& entries) {
  return "{" + std::string(required) + (entries.empty() ? "" : "," + entries) + "}";
}

// `name` also becomes the suffix of the generated test name, so it must be unique within its table
// and hold just letters, digits and underscores.
struct DecodeCase {
  std::string name;
  std::string json;
  std::string error;  // empty: decodes
};

// Test names stay readable in the test list.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

// The fixture has no state; it ties the table below to the one test body.
class ConfigValueDecoding : public testing::TestWithParam<DecodeCase> {};

// The text goes through Json::parse first, so each row must be well-formed JSON. What is tested is
// the decoding of an already parsed value, whose messages carry no line or column.
TEST_P(ConfigValueDecoding, GivesTheRecordOrTheExactText) {
  expect_outcome(config_from_json(Json::parse(GetParam().json)), GetParam().error);
}

// Rows pin which error wins when several apply. Present keys are checked in byte order before
// absent ones are reported: `{"personality":1,"apiKey":2}` complains about 2, and `{"provider":5}`
// about 5 rather than the missing apiKey. Arrays go by position, so `["k",5]` fails on the 5
// before its length matters. Four elements are enough, because the remaining ten have defaults,
// while a fifteenth is refused whatever it holds. Token counts must be integers from 0 to
// 4294967295; 1024.0 is refused, and 18446744073709551616 no longer fits 64 bits, so it is
// reported as a floating point number.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigValueDecoding,
    testing::Values(
        DecodeCase{"EmptyObject", "{}", "missing field `apiKey`"}, DecodeCase{"RequiredOnly", object_with(""), ""},
        DecodeCase{"MissingInFieldOrder", R"({"hotkey":"a","apiKey":"k"})", "missing field `personality`"},
        DecodeCase{"DeclaredNameIgnored", R"({"api_key":"k","personality":"p","hotkey":"h","launchOnStartup":true})",
                   "missing field `apiKey`"},
        DecodeCase{"CaseMatters", R"({"ApiKey":"k","personality":"p","hotkey":"h","launchOnStartup":true})",
                   "missing field `apiKey`"},
        DecodeCase{"IgnoredKeyAnyValue", object_with(R"("extra":{"deep":[1,{"x":null}]})"), ""},
        DecodeCase{"NullIsNotDefault", object_with(R"("provider":null)"), "invalid type: null, expected a string"},
        DecodeCase{"OptionalNull", object_with(R"("audioModel":null)"), ""},
        DecodeCase{"OptionalNumber", object_with(R"("audioModel":5)"), "invalid type: integer `5`, expected a string"},
        DecodeCase{"TokensZero", object_with(R"("maxTokens":0)"), ""},
        DecodeCase{"TokensMax", object_with(R"("maxTokens":4294967295)"), ""},
        DecodeCase{"TokensNegative", object_with(R"("maxTokens":-1)"), "invalid value: integer `-1`, expected u32"},
        DecodeCase{"TokensTooLarge", object_with(R"("maxTokens":4294967296)"),
                   "invalid value: integer `4294967296`, expected u32"},
        DecodeCase{"TokensWholeDouble", object_with(R"("maxTokens":1024.0)"),
                   "invalid type: floating point `1024.0`, expected u32"},
        DecodeCase{"TokensFraction", object_with(R"("maxTokens":1.5)"),
                   "invalid type: floating point `1.5`, expected u32"},
        DecodeCase{"TokensBeyond64Bits", object_with(R"("maxTokens":18446744073709551616)"),
                   "invalid type: floating point `18446744073709552000.0`, expected u32"},
        DecodeCase{"TokensSmallDouble", object_with(R"("maxTokens":-0.00012)"),
                   "invalid type: floating point `-0.00012`, expected u32"},
        DecodeCase{"TokensLargeDouble", object_with(R"("maxTokens":1.5e25)"),
                   "invalid type: floating point `15000000000000000000000000.0`, expected u32"},
        DecodeCase{"TokensString", object_with(R"("maxTokens":"1024")"),
                   R"(invalid type: string "1024", expected u32)"},
        DecodeCase{"TokensNull", object_with(R"("maxTokens":null)"), "invalid type: null, expected u32"},
        DecodeCase{"BooleanAsString", R"({"apiKey":"k","personality":"p","hotkey":"h","launchOnStartup":"true"})",
                   R"(invalid type: string "true", expected a boolean)"},
        DecodeCase{"BooleanNull", R"({"apiKey":"k","personality":"p","hotkey":"h","launchOnStartup":null})",
                   "invalid type: null, expected a boolean"},
        DecodeCase{"KindErrorBeforeMissing", R"({"provider":5})", "invalid type: integer `5`, expected a string"},
        DecodeCase{"KeysInByteOrder", R"({"personality":1,"apiKey":2})",
                   "invalid type: integer `2`, expected a string"},
        DecodeCase{"Sequence", R"({"apiKey":[1]})", "invalid type: sequence, expected a string"},
        DecodeCase{"Map", R"({"apiKey":{}})", "invalid type: map, expected a string"},
        DecodeCase{"FalseBoolean", R"({"apiKey":false})", "invalid type: boolean `false`, expected a string"},
        DecodeCase{
            "StringEscapes",
            R"({"apiKey":"k","personality":"p","hotkey":"h","launchOnStartup":"a\"b\\c\td\r\n\u0000\u0001\u007f"})",
            R"(invalid type: string "a\"b\\c\td\r\n\0\u{1}\u{7f}", expected a boolean)"},
        DecodeCase{
            "EmptyTexts",
            R"({"apiKey":"","personality":"","hotkey":"","launchOnStartup":true,"provider":"","model":"","inputMode":"","questionInput":"","screenshotHotkey":"","audioApiKey":""})",
            ""},
        DecodeCase{"EmptyArray", "[]", "invalid length 0, expected struct Config with 14 elements"},
        DecodeCase{"ThreeElements", R"(["k","p","h"])", "invalid length 3, expected struct Config with 14 elements"},
        DecodeCase{"ShortArrayWrongKind", R"(["k",5])", "invalid type: integer `5`, expected a string"},
        DecodeCase{"FourElements", R"(["k","p","h",true])", ""},
        DecodeCase{
            "FourteenElements",
            R"(["k","p","h",true,"openai","openai/gpt",1024,"text","text","Tab",null,"openai",null,"openai/tts-1"])",
            ""},
        DecodeCase{"FifteenElements",
                   R"(["k","p","h",true,"g","m",1,"text","text","Tab",null,null,null,null,{"not":"examined"}])",
                   "invalid length 15, expected fewer elements in array"},
        DecodeCase{"Null", "null", "invalid type: null, expected struct Config"},
        DecodeCase{"True", "true", "invalid type: boolean `true`, expected struct Config"},
        DecodeCase{"Text", R"("x")", R"(invalid type: string "x", expected struct Config)"}),
    [](const auto& info) { return info.param.name; });

// Just the four required keys are given, so the other ten fields must come from the defaults of
// Config.
TEST(ConfigDecoding, FillsTheDefaultsOfAbsentKeys) {
  auto config = config_from_json_object(Json::parse(object_with("")));
  ASSERT_TRUE(config.ok()) << config.error();
  // launch_on_startup is left untouched here although the JSON gives false, so the comparison also
  // relies on false being its default.
  Config expected;
  expected.api_key = "k";
  expected.personality = "balanced";
  expected.hotkey = "Alt+Space";
  EXPECT_EQ(*config, expected);
  // `expected` takes its remaining values from Config itself, so a changed default would pass the
  // comparison above. These literals pin the actual values.
  EXPECT_EQ(config->provider, "google");
  EXPECT_EQ(config->model, "google/gemini-3-flash");
  EXPECT_EQ(config->max_tokens, 1024u);
  EXPECT_EQ(config->input_mode, "text");
  EXPECT_EQ(config->question_input, "text");
  EXPECT_EQ(config->screenshot_hotkey, "Tab");
  // The optionals are tested for presence, so one that came back as an empty string would fail
  // here too.
  EXPECT_FALSE(config->audio_api_key || config->audio_provider || config->transcription_model || config->audio_model);
}

// Thirteen values are given for fourteen fields. The seventh, 77, lands in max_tokens and the
// eleventh, "ak", in audio_api_key, so inserting a field in the middle of the record would break
// this form.
TEST(ConfigDecoding, ReadsTheArrayFormByPosition) {
  auto config = config_from_json_array(Json::parse(
      R"(["k","professor","Ctrl+Space",true,"openai","openai/gpt",77,"audio","text","F1","ak",null,"groq/whisper"])"));
  ASSERT_TRUE(config.ok()) << config.error();
  EXPECT_EQ(config->personality, "professor");
  EXPECT_TRUE(config->launch_on_startup);
  EXPECT_EQ(config->max_tokens, 77u);
  EXPECT_EQ(config->input_mode, "audio");
  EXPECT_EQ(config->audio_api_key, "ak");
  // The null in twelfth place leaves the field unset but still uses up its position, so
  // "groq/whisper" reaches the thirteenth field.
  EXPECT_EQ(config->audio_provider, std::nullopt);
  EXPECT_EQ(config->transcription_model, "groq/whisper");
  EXPECT_EQ(config->audio_model, std::nullopt);  // past the end: none
}

// Numbers start at 1 and match the positions of the array form: maxTokens is 7 here and the
// seventh element there. The lookup is exact, so neither the C++ member name `api_key` nor a
// different capital letter finds a field.
TEST(ConfigDecoding, NamesFieldsByTheirNumber) {
  EXPECT_EQ(config_field_identifier("apiKey"), 1u);
  EXPECT_EQ(config_field_identifier("maxTokens"), 7u);
  EXPECT_EQ(config_field_identifier("audioModel"), 14u);
  EXPECT_EQ(config_field_identifier("api_key"), std::nullopt);
  EXPECT_EQ(config_field_identifier("AudioModel"), std::nullopt);
}

// `text` reaches the decoder unparsed, so unlike DecodeCase it may be malformed JSON, and `error`
// includes the position.
struct TextCase {
  std::string name;
  std::string text;
  std::string error;
};

// Test names stay readable in the test list.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class ConfigFileText : public testing::TestWithParam<TextCase> {};

TEST_P(ConfigFileText, NamesTheFaultAndWhereItIs) {
  expect_outcome(parse_config_json(GetParam().text), GetParam().error);
}

// Here fields are checked in the order of the text, so TextOrder reports personality first. A
// repeated known key is refused at its closing quote (column 22), before its value is read, while
// repeated unknown keys pass. A container in a text field is refused at its start, so its `,,` is
// not reached, but skipped values are still checked for syntax. Missing fields and short arrays
// are reported one column before the closing bracket: column 1 for `{}`, 12 for three elements.
// Strings of the wrong kind appear by byte count, which keeps a misplaced key out of the message.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigFileText,
    testing::Values(
        TextCase{"Empty", "", "EOF while parsing a value at line 1 column 0"},
        TextCase{"OnlySpace", " \n  ", "EOF while parsing a value at line 2 column 2"},
        TextCase{"ByteOrderMark", "\xEF\xBB\xBF" + object_with(""), "expected value at line 1 column 1"},
        TextCase{"NotAValue", "x", "expected value at line 1 column 1"},
        TextCase{"TopNull", "null", "invalid type: null, expected struct Config at line 1 column 4"},
        TextCase{"TopNumber", " 5", "invalid type: integer `5`, expected struct Config at line 1 column 2"},
        TextCase{"TopTextConcealed", R"("abc")",
                 "invalid type: string of 3 bytes, expected struct Config at line 1 column 5"},
        TextCase{"OpenObject", "{", "EOF while parsing an object at line 1 column 1"},
        TextCase{"OpenList", "[", "EOF while parsing a list at line 1 column 1"},
        TextCase{"OpenString", R"({"apiKey": "abc)", "EOF while parsing a string at line 1 column 15"},
        TextCase{"AfterComma", R"({"apiKey":"a",)", "EOF while parsing a value at line 1 column 14"},
        TextCase{"AfterColon", R"({"apiKey":)", "EOF while parsing a value at line 1 column 10"},
        TextCase{"AfterValue", R"({"apiKey":"a")", "EOF while parsing an object at line 1 column 13"},
        TextCase{"KeyNotString", "{1:2}", "key must be a string at line 1 column 2"},
        TextCase{"NoColon", R"({"apiKey" "a"})", "expected `:` at line 1 column 11"},
        TextCase{"NoComma", R"({"apiKey":"a" "b"})", "expected `,` or `}` at line 1 column 15"},
        TextCase{"NoListComma", R"(["a" "b"])", "expected `,` or `]` at line 1 column 6"},
        TextCase{"TrailingCommaObject", R"({"apiKey":"a",})", "trailing comma at line 1 column 15"},
        TextCase{"TrailingCommaList", R"(["a",])", "trailing comma at line 1 column 6"},
        TextCase{"ControlCharacter", "{\"apiKey\":\"a\x01\"}",
                 "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 13"},
        TextCase{"BadEscape", R"({"apiKey":"a\x"})", "invalid escape at line 1 column 14"},
        TextCase{"BadLiteral", R"({"launchOnStartup": tru})", "expected ident at line 1 column 24"},
        TextCase{"FaultInSkippedValue", R"({"x": [1,,2]})", "expected value at line 1 column 10"},
        TextCase{"TrailingCharacters", object_with("") + "x", "trailing characters at line 1 column 85"},
        TextCase{"TrailingSpace", object_with("") + " \n\t\r\n", ""},
        TextCase{"MissingField", "{}", "missing field `apiKey` at line 1 column 1"},
        TextCase{"Duplicate", R"({"apiKey":"a","apiKey":"b"})", "duplicate field `apiKey` at line 1 column 22"},
        TextCase{"DuplicateIgnoredKey", object_with(R"("x":1,"x":2)"), ""},
        TextCase{"TextOrder", R"({"personality": 1, "apiKey": 2})",
                 "invalid type: integer `1`, expected a string at line 1 column 17"},
        TextCase{"ContainerInField", R"({"apiKey": [1,,]})",
                 "invalid type: sequence, expected a string at line 1 column 11"},
        TextCase{"LaterLine", "{\n  \"maxTokens\": -1\n}",
                 "invalid value: integer `-1`, expected u32 at line 2 column 17"},
        TextCase{"MisplacedKeyConcealed", R"(["k","p","h","sk-secret"])",
                 "invalid type: string of 9 bytes, expected a boolean at line 1 column 24"},
        TextCase{"ShortArray", R"(["k","p","h"])",
                 "invalid length 3, expected struct Config with 14 elements at line 1 column 12"},
        TextCase{"LongArray", R"(["k","p","h",true,"g","m",1,"t","t","T",null,null,null,null,[[1]]])",
                 "invalid length 15, expected fewer elements in array at line 1 column 65"},
        TextCase{"NumberOutOfRange", object_with(R"("x":1e999)"), "number out of range at line 1 column 93"}),
    [](const auto& info) { return info.param.name; });

// The value belongs to an unknown key, so it is skipped, yet its brackets must still be matched. A
// reader that recursed once per bracket could exhaust the stack at 100000 levels.
TEST(ConfigFileText, SkipsDeeplyNestedValues) {
  std::string deep = std::string(100000, '[') + std::string(100000, ']');
  auto config = parse_config_json(object_with("\"skipped\":" + deep));
  EXPECT_TRUE(config.ok()) << config.error();
}

TEST(ConfigFileText, DecodesLikeTheParsedValue) {
  std::string text =
      R"({"apiKey":"k\u00e9","personality":"p","hotkey":"h","launchOnStartup":true,"maxTokens":12,"audioProvider":"groq"})";
  auto from_text = parse_config_json(text);
  auto from_value = config_from_json(Json::parse(text));
  ASSERT_TRUE(from_text.ok()) << from_text.error();
  ASSERT_TRUE(from_value.ok()) << from_value.error();
  EXPECT_EQ(*from_text, *from_value);
  // Equality would also hold if both routes decoded the escape wrongly in the same way, so the two
  // UTF-8 bytes of the character are checked as well.
  EXPECT_EQ(from_text->api_key, "k\xC3\xA9");
}

// Four different keys are complete and valid here, so the repeated apiKey is the sole reason to
// refuse. The message carries no line or column, in contrast to that of parse_config_json.
TEST(ConfigArgumentText, RefusesAKeyGivenTwiceInsideTheRecord) {
  auto config = config_from_argument_text(
      R"({"config":{"apiKey":"a","personality":"p","hotkey":"h","launchOnStartup":true,"apiKey":"b"}})", "config");
  ASSERT_FALSE(config.ok());
  EXPECT_EQ(config.error(), "duplicate field `apiKey`");
}

TEST(ConfigArgumentText, DecodesTheNamedMemberOnly) {
  // The `config` nested inside `other` must not be taken for the member asked for. The text breaks
  // off inside `later`, which shows that decoding succeeds without the rest of the arguments being
  // complete. The record itself may use the array form here too.
  auto config = config_from_argument_text(R"({"other":{"config":1},"config":["k","p","h",true],"later":[)", "config");
  ASSERT_TRUE(config.ok()) << config.error();
  EXPECT_EQ(config->hotkey, "h");

  // A string of the wrong kind is quoted in full in this message, where parse_config_json would
  // give its length in bytes.
  auto kind = config_from_argument_text(R"({"config":"sk-x"})", "config");
  ASSERT_FALSE(kind.ok());
  EXPECT_EQ(kind.error(), R"(invalid type: string "sk-x", expected struct Config)");

  // An absent member is reported in the same words as an absent field, with the name that was
  // passed in.
  auto absent = config_from_argument_text(R"({"other":{}})", "config");
  ASSERT_FALSE(absent.ok());
  EXPECT_EQ(absent.error(), "missing field `config`");
}

// Shared record for the writing tests. Fields not set here keep their defaults, and three of the
// four optionals stay unset, so the output shows both a value and nulls among them.
Config full_config() {
  Config config;
  config.api_key = "key";
  // Holds one of each kind of character the writer must treat differently: newline, quote,
  // backslash and 0x01 need an escape, while the two-byte é, 0x7f and the slash are written as
  // they are. A C++ hex escape swallows all hex digits after it, so keep the spaces that follow
  // them.
  config.personality = "line\nbreak \"quoted\" caf\xC3\xA9 \x01 \x7f / \\";
  config.hotkey = "Alt+Space";
  config.launch_on_startup = true;
  config.audio_provider = "openai";
  return config;
}

// Pins the exact bytes: no blanks, keys in the order of the array form, and unset optionals
// written as null rather than left out.
TEST(ConfigText, CompactFormHoldsAllFourteenKeysInOrder) {
  Config config = full_config();
  // Plain text replaces the special characters, whose escaping is covered by the pretty form
  // below.
  config.personality = "balanced";
  // With this unset, all four optionals are empty and must still appear as null.
  config.audio_provider.reset();
  EXPECT_EQ(config_to_json(config),
            R"({"apiKey":"key","personality":"balanced","hotkey":"Alt+Space","launchOnStartup":true,)"
            R"("provider":"google","model":"google/gemini-3-flash","maxTokens":1024,"inputMode":"text",)"
            R"("questionInput":"text","screenshotHotkey":"Tab","audioApiKey":null,"audioProvider":null,)"
            R"("transcriptionModel":null,"audioModel":null})");
}

TEST(ConfigText, PrettyFormIsSixteenLinesWithTwoSpaceIndent) {
  EXPECT_EQ(config_to_pretty_json(full_config()),
            "{\n"
            "  \"apiKey\": \"key\",\n"
            "  \"personality\": \"line\\nbreak \\\"quoted\\\" caf\xC3\xA9 \\u0001 \x7f / \\\\\",\n"
            "  \"hotkey\": \"Alt+Space\",\n"
            "  \"launchOnStartup\": true,\n"
            "  \"provider\": \"google\",\n"
            "  \"model\": \"google/gemini-3-flash\",\n"
            "  \"maxTokens\": 1024,\n"
            "  \"inputMode\": \"text\",\n"
            "  \"questionInput\": \"text\",\n"
            "  \"screenshotHotkey\": \"Tab\",\n"
            "  \"audioApiKey\": null,\n"
            "  \"audioProvider\": \"openai\",\n"
            "  \"transcriptionModel\": null,\n"
            "  \"audioModel\": null\n"
            "}");
}

// Each written form goes back through a different reader, the pretty one as text and the compact
// one as a parsed value, so both pairs of writer and reader must agree on escapes and nulls.
TEST(ConfigText, ReadsBackWhatItWrites) {
  Config config = full_config();
  // A set but empty optional must come back as "" and not as unset, so it has to be written
  // differently from null.
  config.audio_api_key = "";
  // The largest value the decoders accept; a writer going through a signed 32-bit number would
  // turn it into -1.
  config.max_tokens = 4294967295u;
  auto from_pretty = parse_config_json(config_to_pretty_json(config));
  auto from_compact = config_from_json(Json::parse(config_to_json(config)));
  ASSERT_TRUE(from_pretty.ok()) << from_pretty.error();
  ASSERT_TRUE(from_compact.ok()) << from_compact.error();
  EXPECT_EQ(*from_pretty, config);
  EXPECT_EQ(*from_compact, config);
}

// `both` is the value expected in the two fields after normalizing.
struct ModeCase {
  std::string input_mode, question_input, both;
};

// Just the exact text "audio" in either field counts. Anything else ends as "text", so
// {"Audio","Audio"} gives "text" twice and {"","audio"} gives "audio" twice.
TEST(ConfigModes, NormalizeMakesBothAudioWhenEitherIs) {
  for (const auto& [input_mode, question_input, both] : std::vector<ModeCase>{{"audio", "text", "audio"},
                                                                              {"text", "audio", "audio"},
                                                                              {"audio", "audio", "audio"},
                                                                              {"text", "text", "text"},
                                                                              {"Audio", "Audio", "text"},
                                                                              {"", "audio", "audio"},
                                                                              {"", "", "text"}}) {
    // A fresh record for each row keeps the result of one from leaking into the next.
    Config config;
    config.input_mode = input_mode;
    config.question_input = question_input;
    normalize_question_input(config);
    // Both fields are compared because normalizing may rewrite either one; the streamed pair names
    // the row that failed.
    EXPECT_EQ(config.input_mode, both) << input_mode << "/" << question_input;
    EXPECT_EQ(config.question_input, both) << input_mode << "/" << question_input;
  }
}

using Payload = ask::ReregisterGlobalHotkeysPayload;
using ask::hotkeys_payload_from_argument_text;
using ask::hotkeys_payload_from_json;

// Rows that expect an error leave `expected` out. Its braces list the previous hotkey first and
// the new one second, the same order as the array form.
struct PayloadCase {
  std::string name;
  std::string json;
  std::string error;  // empty: decodes to `expected`
  Payload expected{};
};

// Test names stay readable in the test list.
void PrintTo(const PayloadCase& c, std::ostream* os) { *os << c.name; }

class HotkeysPayloadDecoding : public testing::TestWithParam<PayloadCase> {};

// Besides the error text, this compares the decoded record, so swapped fields or altered text
// would show.
TEST_P(HotkeysPayloadDecoding, GivesTheRecordOrTheExactText) {
  auto decoded = hotkeys_payload_from_json(Json::parse(GetParam().json));
  expect_outcome(decoded, GetParam().error);
  // ok() is asked again because a failed check inside expect_outcome does not end this test, and a
  // failed result must not be dereferenced.
  if (GetParam().error.empty() && decoded.ok()) {
    EXPECT_EQ(*decoded, GetParam().expected);
  }
}

// Shared ending of the length messages. It is a plain character pointer, so the rows wrap their
// first part in std::string to make `+` join the two.
constexpr const char* two_elements = "struct ReregisterGlobalHotkeysPayload with 2 elements";

// `previousAsk` may be absent or null in an object, but the array form needs both places filled,
// so `["Alt+Space"]` fails with length 1. `ask` sorts before `previousAsk`, hence the 4 is
// reported and not the 3. Text is kept as given: " F2 " retains its spaces and an empty `ask`
// decodes.
INSTANTIATE_TEST_SUITE_P(
    Cases, HotkeysPayloadDecoding,
    testing::Values(
        PayloadCase{"AskOnly", R"({"ask":"Alt+Space"})", "", {std::nullopt, "Alt+Space"}},
        PayloadCase{
            "PreviousNull", R"({"previousAsk":null,"ask":"Ctrl+Shift+Space"})", "", {std::nullopt, "Ctrl+Shift+Space"}},
        PayloadCase{"Both", R"({"previousAsk":"Alt+Space","ask":" F2 ","other":1})", "", {"Alt+Space", " F2 "}},
        PayloadCase{"EmptyAsk", R"({"ask":""})", "", {std::nullopt, ""}},
        PayloadCase{"EmptyObject", "{}", "missing field `ask`"},
        PayloadCase{"AskNull", R"({"ask":null})", "invalid type: null, expected a string"},
        PayloadCase{"PreviousNumber", R"({"previousAsk":3,"ask":"Alt+Space"})",
                    "invalid type: integer `3`, expected a string"},
        PayloadCase{"AskBeforePrevious", R"({"previousAsk":3,"ask":4})",
                    "invalid type: integer `4`, expected a string"},
        PayloadCase{"Array", R"([null,"Alt+Space"])", "", {std::nullopt, "Alt+Space"}},
        PayloadCase{"EmptyArray", "[]", std::string("invalid length 0, expected ") + two_elements},
        PayloadCase{"OneElement", R"(["Alt+Space"])", std::string("invalid length 1, expected ") + two_elements},
        PayloadCase{"ArrayWrongFirst", R"([1])", "invalid type: integer `1`, expected a string"},
        PayloadCase{"ThreeElements", R"(["a","b","c"])", "invalid length 3, expected fewer elements in array"},
        PayloadCase{"Text", R"("Alt+Space")",
                    R"(invalid type: string "Alt+Space", expected struct ReregisterGlobalHotkeysPayload)"}),
    [](const auto& info) { return info.param.name; });

// The payload decoder follows the same rule on repeated keys as the settings record.
TEST(HotkeysPayloadArgumentText, RefusesAKeyGivenTwice) {
  auto payload = hotkeys_payload_from_argument_text(R"({"req":{"ask":"a","ask":"b"}})", "req");
  ASSERT_FALSE(payload.ok());
  EXPECT_EQ(payload.error(), "duplicate field `ask`");
  // The same member with two different keys must decode, which shows that the repetition was what
  // caused the refusal.
  auto fine = hotkeys_payload_from_argument_text(R"({"req":{"previousAsk":"a","ask":"b"}})", "req");
  ASSERT_TRUE(fine.ok()) << fine.error();
  // The extra parentheses stop the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ(*fine, (Payload{"a", "b"}));
}

}  // namespace
}  // namespace ovra::settings
