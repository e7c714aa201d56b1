// SPDX-License-Identifier: GPL-3.0-or-later
// The chat model applying socket "msg" frames with its list full, against decoding the same frames'
// JSON alone: the floor that applying a frame cannot beat.

#include "ChatModel.h"
#include "J.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {
constexpr int frameCount = 4096;

// Frames of new messages with rising ids, as the service pushes them: a pseudo, an avatar, a
// French text with an emoji, a time, a role, a reply quote on one in four.
QList<QByteArray> frames(qint64 firstId)
{
    QList<QByteArray> out;
    for (int i = 0; i < frameCount; ++i) {
        QJsonObject msg{{u"id"_s, firstId + i},
                        {u"pseudo"_s, u"Inès"_s},
                        {u"avatar"_s, u"/avatars/ines.png"_s},
                        {u"message"_s, u"Allez Léa, on est tous avec toi ce soir ! 🔥 n°%1"_s.arg(i)},
                        {u"time"_s, u"21:42"_s},
                        {u"role"_s, i % 7 ? QString() : u"vip"_s}};
        if (i % 4 == 0) {
            msg.insert(u"reply_to"_s, firstId + i - 1);
            msg.insert(u"reply_pseudo"_s, u"Lou"_s);
            msg.insert(u"reply_excerpt"_s, u"Trop bien ce direct"_s);
        }
        out.append(QJsonDocument(QJsonObject{{u"ev"_s, u"msg"_s}, {u"msg"_s, msg}}).toJson(QJsonDocument::Compact));
    }
    return out;
}

void decodeFrames(benchmark::State &state)
{
    const QList<QByteArray> list = frames(1);
    qsizetype i = 0;
    for (auto _ : state) {
        const J frame = J::parse(list[i++ % frameCount]);
        benchmark::DoNotOptimize(frame);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(decodeFrames);

// Decoding and applying: the duplicate search over the 150 rows, the row inserted at the end and
// the oldest removed.
void applyFrames(benchmark::State &state)
{
    ChatModel m;
    qint64 next = 1;
    for (; next <= 150; ++next)
        m.add({J(QJsonObject{{u"id"_s, next}})});
    // Fresh ids for every pass over the frames, so that none is a duplicate.
    QList<QByteArray> list = frames(next);
    qsizetype i = 0;
    for (auto _ : state) {
        if (i == frameCount) {
            state.PauseTiming();
            next += frameCount;
            list = frames(next);
            i = 0;
            state.ResumeTiming();
        }
        m.event(J::parse(list[i++]));
    }
    if (m.msgs()->rowCount() != 150)
        state.SkipWithError("the list is not full");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(applyFrames);
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
