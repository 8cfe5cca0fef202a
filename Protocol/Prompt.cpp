/*
 * Carries a prompt from the service to the person, the answer back, and the notice that closes it.
 * Prompt::decode reads its questions through Question::decode, which reads its choices through
 * Option::decode, so a failure deep inside ends the whole read. sessionId and promptId appear in
 * all three records and tie them together. PromptClosed alone forgives an unknown word, in its
 * reason.
 */
#include "Protocol/Prompt.h"

using namespace Qt::StringLiterals;

namespace quorvel {

Prompt::Option Prompt::Option::decode(const wire::ObjectReader &r)
{
    Option o;
    o.label = r.required<QString>("label"_L1);
    o.description = r.optional<QString>("description"_L1);
    return o;
}

void Prompt::Option::encode(wire::ObjectWriter &w) const
{
    w.put("label"_L1, label);
    w.put("description"_L1, description);
}

Prompt::Question Prompt::Question::decode(const wire::ObjectReader &r)
{
    Question q;
    q.question = r.required<QString>("question"_L1);
    q.header = r.optional<QString>("header"_L1);
    q.options = r.required<std::vector<Option>>("options"_L1);
    q.multiSelect = r.required<bool>("multiSelect"_L1);
    return q;
}

void Prompt::Question::encode(wire::ObjectWriter &w) const
{
    w.put("question"_L1, question);
    w.put("header"_L1, header);
    w.put("options"_L1, options);
    w.put("multiSelect"_L1, multiSelect);
}

Prompt Prompt::decode(const wire::ObjectReader &r)
{
    Prompt p;
    p.sessionId = r.required<QString>("sessionId"_L1);
    p.promptId = r.required<QString>("promptId"_L1);
    p.since = r.required<QDateTime>("since"_L1);
    // The kind is not compared with the optional fields below, so code that handles a question
    // must still test that questions is set.
    p.kind = r.required<Kind>("kind"_L1);
    p.tool = r.optional<QString>("tool"_L1);
    p.detail = r.optional<QString>("detail"_L1);
    p.note = r.optional<QString>("note"_L1);
    p.questions = r.optional<std::vector<Question>>("questions"_L1);
    p.plan = r.optional<QString>("plan"_L1);
    return p;
}

void Prompt::encode(wire::ObjectWriter &w) const
{
    w.put("sessionId"_L1, sessionId);
    w.put("promptId"_L1, promptId);
    w.put("since"_L1, since);
    w.put("kind"_L1, kind);
    w.put("tool"_L1, tool);
    w.put("detail"_L1, detail);
    w.put("note"_L1, note);
    w.put("questions"_L1, questions);
    w.put("plan"_L1, plan);
}

PromptAnswer PromptAnswer::decode(const wire::ObjectReader &r)
{
    PromptAnswer a;
    a.sessionId = r.required<QString>("sessionId"_L1);
    a.promptId = r.required<QString>("promptId"_L1);
    a.allow = r.required<bool>("allow"_L1);
    // For two questions, the second multi-select, this may hold [["A"], ["B", "C"]]. The prompt is
    // not at hand here, so whoever uses the answers matches the outer count to its questions.
    a.answers = r.optional<std::vector<std::vector<QString>>>("answers"_L1);
    a.feedback = r.optional<QString>("feedback"_L1);
    a.build = r.optional<PlanBuild>("build"_L1);
    a.note = r.optional<QString>("note"_L1);
    return a;
}

void PromptAnswer::encode(wire::ObjectWriter &w) const
{
    w.put("sessionId"_L1, sessionId);
    w.put("promptId"_L1, promptId);
    w.put("allow"_L1, allow);
    w.put("answers"_L1, answers);
    w.put("feedback"_L1, feedback);
    w.put("build"_L1, build);
    w.put("note"_L1, note);
}

PromptClosed PromptClosed::decode(const wire::ObjectReader &r)
{
    PromptClosed c;
    c.sessionId = r.required<QString>(Keys::sessionId);
    c.promptId = r.required<QString>(Keys::promptId);
    // Read as text, not as Reason, so that a new word such as "withdrawn" becomes elsewhere; a
    // missing reason still fails.
    const QString reason = r.required<QString>(Keys::reason);
    // A reason added to the enum needs a branch here as well as a table entry, or it would read as
    // elsewhere.
    if (reason == "answered"_L1)
        c.reason = Reason::answered;
    else if (reason == "expired"_L1)
        c.reason = Reason::expired;
    else
        c.reason = Reason::elsewhere;
    return c;
}

void PromptClosed::encode(wire::ObjectWriter &w) const
{
    w.put(Keys::sessionId, sessionId);
    w.put(Keys::promptId, promptId);
    w.put(Keys::reason, reason);
}

} // namespace quorvel
