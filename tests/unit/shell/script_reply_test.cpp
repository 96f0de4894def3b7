// A command call's answer: exactly one reaches the page, whoever answers and
// from whichever thread, and a call nobody answers is rejected.

#include "shell/invoke/script_reply.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zelvo::testing {
namespace {

using shell::ScriptReply;

struct Answer {
  bool ok = false;
  std::string payload;
  // Lets whole vectors of answers be compared, so a missing, extra or misplaced answer fails the
  // same check.
  bool operator==(const Answer&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Answer; failures then show the text instead of raw bytes.
void PrintTo(const Answer& answer, std::ostream* out) {
  *out << (answer.ok ? "ok " : "error ") << answer.payload;
}

// Collects what reaches the page.
struct Page {
  // Guards the answers while several threads may deliver. The tests read them without it, after
  // the replies are gone and the threads are joined.
  std::mutex mutex;
  std::vector<Answer> answers;

  ScriptReply::Deliver deliver() {
    // The callback keeps a bare pointer to the page, so a page has to outlive each reply made from
    // it.
    return [this](bool ok, std::string payload) {
      std::lock_guard lock(mutex);
      answers.push_back({ok, std::move(payload)});
    };
  }
};

TEST(ScriptReply, TheFirstAnswerWinsAndTheRestAreDropped) {
  struct Case {
    std::string name;
    std::function<void(ScriptReply&)> answer;
    Answer expected;
  };
  const std::vector<Case> cases = {
      {"resolve", [](ScriptReply& r) { r.resolve_json(R"({"a":1})"); }, {true, R"({"a":1})"}},
      {"reject text", [](ScriptReply& r) { r.reject_text("refused"); }, {false, "refused"}},
      {"resolve then reject",
       [](ScriptReply& r) {
         r.resolve_json("null");
         r.reject_text("late");
       },
       {true, "null"}},
      {"reject then resolve",
       [](ScriptReply& r) {
         r.reject_json(R"("first")");
         r.resolve_json("1");
         r.reject_json(R"("second")");
       },
       {false, "first"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Page page;
    {
      // The reply is destroyed at the end of this block, before the answers are compared, so a
      // second answer sent by its destructor would be caught too.
      ScriptReply reply("cmd", page.deliver());
      EXPECT_FALSE(reply.answered());
      c.answer(reply);
      EXPECT_TRUE(reply.answered());
    }
    EXPECT_EQ(page.answers, std::vector<Answer>{c.expected});
  }
}

TEST(ScriptReply, AJsonRejectionIsTheStringItHoldsOrTheValuesText) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"("plain words")", "plain words"},
      {R"("with \"quotes\" and \u00e9")", "with \"quotes\" and \u00e9"},
      {R"({"code":3})", R"({"code":3})"},
      {"42", "42"},
      {"null", "null"},
      {"not json at all", "not json at all"},
  };
  for (const auto& [json, text] : cases) {
    Page page;
    ScriptReply(std::string("cmd"), page.deliver()).reject_json(json);
    EXPECT_EQ(page.answers, (std::vector<Answer>{Answer{false, text}})) << json;
  }
}

TEST(ScriptReply, ACallNobodyAnsweredIsRejectedWhenTheLastOwnerLetsGo) {
  Page page;
  auto reply = std::make_shared<ScriptReply>("drop", page.deliver());
  auto kept = reply;
  // One of two owners lets go, which must not count as the end of the call.
  reply.reset();
  EXPECT_TRUE(page.answers.empty());
  kept.reset();
  EXPECT_EQ(page.answers, (std::vector<Answer>{Answer{false, R"(o comando "drop" terminou sem resposta)"}}));
}

TEST(ScriptReply, ConcurrentAnswersDeliverExactlyOne) {
  for (int round = 0; round < 50; ++round) {
    Page page;
    {
      auto reply = std::make_shared<ScriptReply>("race", page.deliver());
      std::vector<std::thread> threads;
      for (int i = 0; i < 4; ++i)
        threads.emplace_back([reply, i] {
          // Even numbers resolve and odd ones reject, which ties the flag to the payload: an
          // answer of ok with payload 3 would mean that two answers were mixed.
          if (i % 2 == 0)
            reply->resolve_json(std::to_string(i));
          else
            reply->reject_text(std::to_string(i));
        });
      for (auto& thread : threads) thread.join();
    }
    // This has to stop the test on failure, since front() on an empty vector is undefined.
    ASSERT_EQ(page.answers.size(), 1u) << "round " << round;
    const Answer& answer = page.answers.front();
    EXPECT_EQ(answer.ok, std::stoi(answer.payload) % 2 == 0) << answer.payload;
  }
}

}  // namespace
}  // namespace zelvo::testing
