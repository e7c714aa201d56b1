// SPDX-License-Identifier: GPL-3.0-or-later
#include "ChatCommand.h"

#include "ChatModel.h"
#include "CommandLoop.h"

#include <QCommandLineParser>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

#include <QCoroSignal>

using namespace Qt::StringLiterals;

namespace {
// Follows one chat model until a timer or an interruption ends the run, and turns its signals into
// JSON lines on stdout. read fills the room, the duration and the text to send; run connects the
// printing and the sending to the model first and only then sets the room. watch folds a burst of
// signals into one zero-delay timer, whose timeout takes the whole state from stateLine.
const QCommandLineOption roomOpt(u"room"_s, u"Chat room (default: the public room)."_s, u"R"_s);
const QCommandLineOption secondsOpt(u"seconds"_s, u"Exit after N seconds (default: until interrupted)."_s, u"N"_s);
const QCommandLineOption sendOpt(u"send"_s, u"Send this message once after start-up."_s, u"TEXT"_s);

} // namespace

void ChatCommand::addOptions(QCommandLineParser &parser)
{
    parser.addOptions({roomOpt, secondsOpt, sendOpt});
}

QString ChatCommand::read(const QCommandLineParser &parser, const QStringList &positional)
{
    if (!positional.isEmpty())
        return u"takes no arguments besides its options"_s;
    if (parser.isSet(secondsOpt)) {
        bool number = false;
        m_seconds = parser.value(secondsOpt).toLongLong(&number);
        // The upper limit keeps the timer's milliseconds within an int: 1000000 s is 1000000000
        // ms, below 2147483647. Text such as "1.5" fails the conversion and is refused too.
        if (!number || m_seconds < 1 || m_seconds > 1'000'000)
            return u"--seconds takes a whole number from 1 to 1000000"_s;
    }
    m_room = parser.value(roomOpt);
    // Absent and empty differ: --send "" still gives m_send a value, so run submits an empty text.
    if (parser.isSet(sendOpt))
        m_send = parser.value(sendOpt);
    return {};
}

QByteArray ChatCommand::stateLine(const ChatModel &m)
{
    QJsonArray ids;
    for (const Msg &msg : m.messages())
        ids.append(msg.id);
    // A JSON document holds an array or an object, not a bare value, so the value is wrapped and
    // the brackets are cut off again: a becomes ["a"], then "a" with its quotes and escapes.
    const auto json = [](const QJsonValue &v) {
        return QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact).chopped(1).mid(1);
    };
    const auto record = [&json](const J &j) { return j.absent() ? QByteArray("null") : json(j.value()); };
    // In this order, for readers that compare lines.
    return "{\"channel\":" + json(m.channel()) + ",\"ids\":" + json(ids) + ",\"online\":" + json(m.online())
        + ",\"status\":" + json(m.status()) + ",\"maxLen\":" + json(m.maxLen())
        + ",\"emojis\":" + json(QJsonArray::fromStringList(m.emojis())) + ",\"game\":" + record(m.game())
        + ",\"poll\":" + record(m.poll_()) + ",\"answered\":" + json(m.answered()) + "}";
}

// One line per turn of the event loop in which something changed, and only when it differs.
void ChatCommand::watch(ChatModel &m)
{
    auto *pending = new QTimer(&m);
    pending->setSingleShot(true);
    pending->setInterval(0);
    // Shared with the lambda because watch returns before the timer first fires. It starts empty,
    // so the first line always differs and is printed.
    auto last = std::make_shared<QByteArray>();
    connect(pending, &QTimer::timeout, &m, [&m, last] {
        const QByteArray line = stateLine(m);
        if (line != *last)
            printLine(stdout, line);
        *last = line;
    });
    // The first signal of a turn starts the timer; later ones find it active and add nothing. The
    // line is built at the timeout, so it shows the state after all of them.
    const auto changed = [pending] {
        if (!pending->isActive())
            pending->start();
    };
    for (const auto signal : {&ChatModel::onlineChanged, &ChatModel::statusChanged, &ChatModel::channelChanged,
                              &ChatModel::bootChanged, &ChatModel::gameChanged, &ChatModel::pollChanged})
        connect(&m, signal, pending, changed);
    // The message list is a model of its own with its own signals; without these three, a change
    // in "ids" alone would print nothing.
    connect(m.msgs(), &ChatMessages::rowsInserted, pending, changed);
    connect(m.msgs(), &ChatMessages::rowsRemoved, pending, changed);
    connect(m.msgs(), &ChatMessages::modelReset, pending, changed);
    // Prints the starting state even if no signal ever comes.
    changed();
}

QCoro::Task<int> ChatCommand::run()
{
    ChatModel m;
    watch(m);
    // Connected before the room is set, so an early answer is not missed. The connection ends
    // after the first bootChanged, so a later one does not send the text again.
    if (m_send) {
        connect(
            &m, &ChatModel::bootChanged, &m, [&m, text = *m_send] { m.submit(text, 0); }, Qt::SingleShotConnection);
    }
    m.setRoom(m_room);
    QTimer end;
    end.setSingleShot(true);
    // Through a signal of ours: QTimer's own carries a private argument that awaiting it binds to null.
    connect(&end, &QTimer::timeout, this, &ChatCommand::finished);
    if (m_seconds > 0)
        end.start(std::chrono::seconds(m_seconds));
    // With m_seconds at 0 the timer was never started, and this wait lasts as long as the process.
    co_await qCoro(this, &ChatCommand::finished);
    m.stop();
    co_return 0;
}
