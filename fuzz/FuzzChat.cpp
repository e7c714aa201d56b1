// SPDX-License-Identifier: GPL-3.0-or-later
// Socket frames and fetch answers are whatever the service sends: applied to the chat model in any
// order, they must never stop the program, and the list must follow the adding rule exactly (first
// copy of an id kept, arrival order, the newest 150), with every shown text and the reaction
// records bounded.
//
// Input: steps separated by the byte 0x1E; a step beginning with "f" is a fetch answer, any other a
// socket frame, each followed by its JSON text.

#include "ChatModel.h"
#include "Check.h"

#include <QAbstractItemModelTester>
#include <QGuiApplication>
#include <QSet>

#include <algorithm>
#include <cstddef>
#include <cstdint>

using namespace Qt::StringLiterals;

namespace {

// The adding rule, written as plainly as possible: the model's faster form must give the same list.
class Reference
{
public:
    void add(const QList<J> &objects)
    {
        for (const J &object : objects) {
            const qint64 id = object[u"id"].i();
            if (!ids.contains(id))
                ids.append(id);
        }
        if (ids.size() > 150)
            ids.remove(0, ids.size() - 150);
    }
    void remove(const QSet<qint64> &gone)
    {
        ids.removeIf([&](qint64 id) { return gone.contains(id); });
    }
    void event(const J &frame)
    {
        const QString ev = frame[u"ev"].s();
        if (ev == u"msg" && frame[u"msg"].value().isObject())
            add({frame[u"msg"]});
        else if (ev == u"del")
            remove({frame[u"id"].i()});
    }
    void fetch(const J &answer)
    {
        add(answer[u"messages"].arr());
        QSet<qint64> gone;
        for (const J &id : answer[u"deleted_ids"].arr())
            gone.insert(id.i());
        remove(gone);
    }

    QList<qint64> ids;
};

QString listed(const QList<qint64> &ids)
{
    QStringList out;
    for (qint64 id : ids)
        out.append(QString::number(id));
    return out.join(u' ');
}

void checkRows(const ChatMessages &rows)
{
    for (int row = 0; row < rows.rowCount(); ++row) {
        const QModelIndex index = rows.index(row);
        for (int role :
             {ChatMessages::TextRole, ChatMessages::PseudoRole, ChatMessages::TimeRole, ChatMessages::QuoteRole}) {
            const QString shown = rows.data(index, role).toString();
            require(shown.size() <= ChatMessages::shownMax + 1, "a shown text is cut", shown.left(80));
        }
        const QString text = rows.list()[row].j[u"message"].s();
        const QString shown = ChatMessages::shown(text);
        require(shown == text || (shown.endsWith(u'…') && text.startsWith(shown.chopped(1))),
                "a cut text is the beginning of the text", shown.left(80));
        // Every role reads without stopping the program.
        for (int role : rows.roleNames().keys())
            rows.data(index, role);
    }
}

void check(ChatModel &m, const Reference &reference, qint64 sinceBefore)
{
    QList<qint64> ids;
    for (const Msg &msg : m.messages())
        ids.append(msg.id);
    // std::equal, not QList's ==: Qt 6.4 compares an empty list's null data with memcmp(nullptr, …, 0).
    require(std::equal(ids.cbegin(), ids.cend(), reference.ids.cbegin(), reference.ids.cend()),
            "the list follows the adding rule", u"model: "_s + listed(ids) + u"\nrule:  "_s + listed(reference.ids));
    require(m.since() >= sinceBefore, "since never decreases");
    for (qint64 id : ids)
        require(m.since() >= id, "since is at least every listed id", QString::number(id));
    require(m.reacts().size() <= 1000 + 150, "reaction records are bounded", QString::number(m.reacts().size()));
    checkRows(*m.msgs());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // The model's queued follow-up fetches are posted, never run: nothing reaches a network. Its
    // system messages are rich text, whose documents take their font from a GUI application: under
    // a bare core application they have no size at all, and every heading or code span warns.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ChatModel m;
    QAbstractItemModelTester tester(m.msgs(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    Reference reference;
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const QByteArray &step : input.split('\x1e')) {
        const qint64 sinceBefore = m.since();
        if (step.startsWith('f')) {
            const J answer = J::parse(step.mid(1));
            m.applyFetch(answer);
            reference.fetch(answer);
        } else {
            const J frame = J::parse(step.mid(1));
            if (!frame.absent()) {
                m.event(frame);
                reference.event(frame);
            }
        }
        check(m, reference, sinceBefore);
    }
    return 0;
}
