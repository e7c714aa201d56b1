// SPDX-License-Identifier: GPL-3.0-or-later
#include "ChatBot.h"

#include <QRandomGenerator>

using namespace Qt::StringLiterals;

namespace {
// Feeds a chat with stock messages at a chosen average pace. setRate() fixes the pace and restarts
// the count; a repeating timer then calls tick(), which compares the time elapsed with the
// messages already sent and hands the missing ones to the callback. The timer only decides how
// often the bot looks, so a late tick delays messages but loses none.
constexpr int stepMs = 10;

struct Member
{
    const char16_t *pseudo, *role, *donor, *avatar;
};
const Member members[] = {
    {u"Lou", u"", u"", u"/avatars/lou.png"},
    {u"Max", u"vip", u"", u""},
    {u"Inès", u"", u"gold", u""},
    {u"Nora", u"mod", u"", u""},
    {u"Sam", u"vipplus", u"", u""},
    {u"Hugo", u"", u"", u""},
    {u"Jade", u"anim", u"", u""},
    {u"Tom", u"", u"", u""},
};
const char16_t *const lines[] = {
    u"Trop bien ce direct 😍",
    u"Qui a vu la cuisine ce matin ?",
    u"Allez Léa !!! 🔥",
    u"Hugo dort encore 😂",
    u"Le jardin est magnifique",
    u"On veut la piscine !",
    u"Bonsoir tout le monde 👋",
    u"C'était quoi cette dispute ?",
    u"Team Inès 💪",
    u"Le prime de ce soir va être fou",
    u"Quelqu'un a le replay d'hier ?",
    u"J'adore cette émission",
};

int pick(int count)
{
    return QRandomGenerator::global()->bounded(count);
}
} // namespace

ChatBot::ChatBot(std::function<void(const QJsonObject &message)> say, QObject *parent)
    : QObject(parent), m_say(std::move(say))
{
    m_timer.setInterval(stepMs);
    connect(&m_timer, &QTimer::timeout, this, &ChatBot::tick);
}

void ChatBot::setRate(double perSecond)
{
    m_rate = perSecond;
    // Count and clock restart together: a count kept from an earlier pace could exceed what is
    // newly due and silence the bot until the clock caught up.
    m_sent = 0;
    m_clock.start();
    m_rate > 0 ? m_timer.start() : m_timer.stop();
}

QString ChatBot::line(int line)
{
    return QString::fromUtf16(lines[line]);
}

// Both arguments are indexes from 0, below 8 for the member and below 12 for the line.
QJsonObject ChatBot::message(int member, int line)
{
    const Member &m = members[member];
    return {{u"pseudo"_s, QString::fromUtf16(m.pseudo)},
            {u"role"_s, QString::fromUtf16(m.role)},
            {u"donor"_s, QString::fromUtf16(m.donor)},
            {u"avatar"_s, QString::fromUtf16(m.avatar)},
            {u"message"_s, ChatBot::line(line)}};
}

// Says what the rate makes due since the pace was set.
void ChatBot::tick()
{
    // At 2000 a second, 20 are due 10 ms after the start; at 0.5 a second the cast drops the
    // fraction, so the first comes after 2000 ms.
    const qint64 due = qint64(double(m_clock.elapsed()) * m_rate / 1000);
    for (; m_sent < due; ++m_sent) {
        const int member = pick(int(std::size(members)));
        m_say(message(member, pick(int(std::size(lines)))));
    }
}
