// The engine's announcement list and its JSON reader: records in order,
// replies that must change nothing, texts cut at character boundaries,
// whole contents, hostile shapes and a large array.
#include "marketdata/announcements.h"
#include "marketdata/quote_engine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace announcements_test {

namespace {

class AnnouncementList : public testing::Test {
 protected:
  QuoteEngine* engine = nullptr;
  void SetUp() override {
    engine = CreateQuoteEngine();
    ASSERT_NE(engine, nullptr);
  }
  void TearDown() override { FreeQuoteEngine(engine); }
  bool Read(const std::string& text) { return DecodeAnnouncementList(engine, text.data(), text.size()); }
};

const char kThree[] =
    R"({"result":"true","announce":[)"
    R"({"content":"第一条内容","id":"n1","author":"客服中心","title":"系统升级通知","isurl":0,"date":"2026-12-01","url":""},)"
    R"({"content":"","id":"n2","author":"","title":"行情说明","isurl":"1","date":"2026-12-02","url":"http://127.0.0.1/n2.html"},)"
    R"({"content":"C\"3\"","id":7,"author":"A","title":"T","isurl":"true","date":"D","url":"u"}]})";

TEST_F(AnnouncementList, ThreeRecordsInOrder) {
  ASSERT_TRUE(Read(kThree));
  ASSERT_EQ(engine->announcementCount, 3);
  const AnnouncementRecord* r = engine->announcements;
  EXPECT_STREQ(r[0].content, "第一条内容");
  EXPECT_STREQ(r[0].id, "n1");
  EXPECT_STREQ(r[0].author, "客服中心");
  EXPECT_STREQ(r[0].title, "系统升级通知");
  EXPECT_EQ(r[0].isUrl, 0);
  EXPECT_STREQ(r[0].date, "2026-12-01");
  EXPECT_STREQ(r[1].content, "");
  EXPECT_EQ(r[1].isUrl, 1);
  EXPECT_STREQ(r[1].url, "http://127.0.0.1/n2.html");
  // Escapes decoded; a number where a text belongs is copied as written.
  EXPECT_STREQ(r[2].content, "C\"3\"");
  EXPECT_STREQ(r[2].id, "7");
  EXPECT_EQ(r[2].isUrl, 1);
}

TEST_F(AnnouncementList, UrlFlagValues) {
  const struct {
    const char* isurl;
    int expected;
  } cases[] = {{"1", 1},   {"2", 1},       {"-1", 1},  {"0", 0},   {"0.0", 0}, {R"("1")", 1}, {R"("true")", 1},
               {"true", 1}, {R"("0")", 0}, {R"("yes")", 0}, {"false", 0}, {"null", 0},  {"[]", 0},   {R"("")", 0}};
  for (const auto& c : cases) {
    ASSERT_TRUE(Read(std::string(R"({"result":"true","announce":[{"isurl":)") + c.isurl + "}]}")) << c.isurl;
    EXPECT_EQ(engine->announcements[0].isUrl, c.expected) << c.isurl;
  }
}

TEST_F(AnnouncementList, RefusedRepliesLeaveTheListAsItWas) {
  ASSERT_TRUE(Read(kThree));
  const AnnouncementRecord* before = engine->announcements;
  const char* const refused[] = {
      R"({"result":"false","announce":[{"title":"x"}]})",
      R"({"result":1,"announce":[{"title":"x"}]})",
      R"({"result":"TRUE","announce":[{"title":"x"}]})",
      R"({"result":"true"})",
      R"({"result":"true","announce":{"title":"x"}})",
      R"({"result":"true","announce":"x"})",
      R"({"announce":[{"title":"x"}]})",
      R"({"result":"true","announce":[{"title":"x"})",
      R"(["result","true"])",
      "公告维护中",
      "",
  };
  for (const char* text : refused) {
    EXPECT_FALSE(Read(text)) << text;
    EXPECT_EQ(engine->announcements, before) << text;
    ASSERT_EQ(engine->announcementCount, 3) << text;
    EXPECT_STREQ(engine->announcements[0].title, "系统升级通知") << text;
  }
}

TEST_F(AnnouncementList, NewReplyReplacesTheListWhole) {
  ASSERT_TRUE(Read(kThree));
  ASSERT_TRUE(Read(R"({"result":"true","announce":[{"title":"新"}]})"));
  ASSERT_EQ(engine->announcementCount, 1);
  EXPECT_STREQ(engine->announcements[0].title, "新");
  EXPECT_STREQ(engine->announcements[0].content, "");
  ASSERT_TRUE(Read(R"({"result":true,"announce":[]})"));
  EXPECT_EQ(engine->announcementCount, 0);
  EXPECT_EQ(engine->announcements, nullptr);
}

TEST_F(AnnouncementList, LongTextsAreCutAtCharacterBoundaries) {
  // 3-byte characters: a field of n bytes keeps floor((n - 1) / 3) of them.
  std::string longText;
  for (int i = 0; i < 400; ++i) longText += "公";
  const std::string content(200000, 'c');
  const std::string text = R"({"result":"true","announce":[{"content":")" + content + R"(","id":")" + longText +
                           R"(","author":")" + longText + R"(","title":")" + longText + R"(","date":")" + longText +
                           R"(","url":"a)" + longText + R"("}]})";
  ASSERT_TRUE(Read(text));
  const AnnouncementRecord& r = engine->announcements[0];
  const struct {
    const char* field;
    size_t size;
    size_t lead;  // ASCII bytes before the characters
  } fields[] = {{r.id, sizeof r.id, 0},       {r.author, sizeof r.author, 0}, {r.title, sizeof r.title, 0},
                {r.date, sizeof r.date, 0},   {r.url, sizeof r.url, 1}};
  for (const auto& f : fields) {
    const size_t expected = f.lead + (f.size - 1 - f.lead) / 3 * 3;
    EXPECT_EQ(std::strlen(f.field), expected) << f.size;
    EXPECT_EQ(std::memcmp(f.field + f.lead, longText.data(), expected - f.lead), 0);
  }
  EXPECT_EQ(std::strlen(r.content), content.size());
}

TEST_F(AnnouncementList, HostileShapesAndALargeArray) {
  // Elements that are not objects give empty records; objects and arrays
  // where texts belong give empty texts.
  ASSERT_TRUE(Read(R"({"result":"true","announce":[1,"x",null,[],{"title":{"a":1},"author":[1,2],"date":null}]})"));
  ASSERT_EQ(engine->announcementCount, 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_STREQ(engine->announcements[i].content, "");
    EXPECT_STREQ(engine->announcements[i].title, "");
    EXPECT_STREQ(engine->announcements[i].author, "");
  }
  std::string big = R"({"result":"true","announce":[)";
  for (int i = 0; i < 10000; ++i) big += std::string(i ? "," : "") + R"({"title":"t)" + std::to_string(i) + "\"}";
  big += "]}";
  ASSERT_TRUE(Read(big));
  ASSERT_EQ(engine->announcementCount, 10000);
  EXPECT_STREQ(engine->announcements[9999].title, "t9999");
  // A zero byte inside the given length ends the text there.
  const std::string withZero = std::string(R"({"result":"true","announce":[]})") + '\0' + "garbage";
  EXPECT_TRUE(Read(withZero));
}

TEST_F(AnnouncementList, CopiesAreDeep) {
  ASSERT_TRUE(Read(kThree));
  int copied = 0;
  AnnouncementRecord* copy = CopyAnnouncementRecords(engine->announcements, engine->announcementCount, &copied);
  ASSERT_EQ(copied, 3);
  EXPECT_NE(copy[0].content, engine->announcements[0].content);
  ASSERT_TRUE(Read(R"({"result":"true","announce":[]})"));
  EXPECT_STREQ(copy[0].content, "第一条内容");
  EXPECT_STREQ(copy[2].title, "T");
  FreeAnnouncementRecords(copy, copied);
  EXPECT_EQ(CopyAnnouncementRecords(nullptr, 0, &copied), nullptr);
  EXPECT_EQ(copied, 0);
}

}  // namespace

}  // namespace announcements_test
