// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppState.h"
#include "PressAction.h"
#include "QmlPlugins.h"
#include "RootWindow.h"
#include "ServiceFixture.h"

#include <QAccessible>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// What a person acts on: each of these needs a name that a screen reader can say.
bool interactive(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::Slider:
    case QAccessible::ComboBox:
    case QAccessible::SpinBox:
    case QAccessible::EditableText:
    case QAccessible::PageTab:
    case QAccessible::MenuItem:
    case QAccessible::ListItem:
    case QAccessible::Link:
        return true;
    default:
        return false;
    }
}

QString describe(QAccessibleInterface *node)
{
    const QObject *object = node->object();
    if (!object)
        return QString::number(node->role());
    return object->objectName().isEmpty() ? QString::fromLatin1(object->metaObject()->className())
                                          : object->objectName();
}

// What a person presses: a screen reader needs an action to press it by.
bool pressable(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::PageTab:
    case QAccessible::MenuItem:
    case QAccessible::Link:
        return true;
    default:
        return false;
    }
}

struct Walk
{
    QStringList controls; // every shown control, named or not, by its place in the tree
    QStringList unnamed;
    QStringList actionless;
    QHash<QString, QAccessibleInterface *> byName;
};

void walk(QAccessibleInterface *node, const QString &path, Walk &found)
{
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface *child = node->child(i);
        if (!child || child->state().invisible)
            continue;
        const QString here = path + u'/' + describe(child);
        if (interactive(child->role())) {
            const QString name = child->text(QAccessible::Name).trimmed();
            found.controls.append(here + u" \""_s + name + u'"');
            if (name.isEmpty())
                found.unnamed.append(here);
            const QAccessibleActionInterface *actions = child->actionInterface();
            if (pressable(child->role()) && (!actions || actions->actionNames().isEmpty()))
                found.actionless.append(here + u" \""_s + name + u'"');
            found.byName.insert(name, child);
        }
        walk(child, here, found);
    }
}

} // namespace

// Every control of the main screens has a name, found by walking the accessibility tree as a
// screen reader does.
class AccessibleNamesTest : public ServiceFixture
{
    Q_OBJECT
    std::unique_ptr<AppState> app;
    std::unique_ptr<QQuickView> view;

    Walk walkWindow() const
    {
        Walk found;
        if (QAccessibleInterface *root = QAccessible::queryAccessibleInterface(view.get()))
            walk(root, QString(), found);
        return found;
    }

    // The screen is settled once no request of the client is on its way and its controls stay the
    // same for a few turns of the event loop: its answers have come and been shown.
    Walk settledWalk() const
    {
        Walk last = walkWindow();
        int same = 0;
        const bool settled = QTest::qWaitFor(
            [&] {
                const Walk now = walkWindow();
                const bool unchanged = now.controls == last.controls && !now.controls.isEmpty();
                same = unchanged && TestService::clientIdle() ? same + 1 : 0;
                last = now;
                return same >= 5;
            },
            15'000);
        return settled ? last : Walk{}; // an unsettled screen fails as a walk that finds nothing
    }

private Q_SLOTS:
    void initTestCase()
    {
        PressAction::install();
        QAccessible::setActive(true);
        startService();
        t->signIn();
        app = std::make_unique<AppState>(nullptr);
        view = openRootView();
        QVERIFY2(view->status() == QQuickView::Ready, qPrintable(view->errors().value(0).toString()));
        QTRY_VERIFY_WITH_TIMEOUT(app->hasMe() && app->logged(), 10'000);
    }

    void cleanupTestCase()
    {
        view.reset();
        app.reset();
    }

    void everyControlIsNamed_data()
    {
        QTest::addColumn<Page::Value>("page");
        for (const Page::Value page : Page::all())
            QTest::newRow(qPrintable(Page::rawValue(page))) << page;
    }

    void everyControlIsNamed()
    {
        QFETCH(Page::Value, page);
        app->setPage(page);
        const Walk found = settledWalk();
        // The sidebar's pages at least: a walk that finds nothing proves nothing.
        QVERIFY2(found.controls.size() >= int(Page::all().size()), qPrintable(found.controls.join(u'\n')));
        QVERIFY2(found.unnamed.isEmpty(), qPrintable(u"controls without a name:\n"_s + found.unnamed.join(u'\n')));
        QVERIFY2(found.actionless.isEmpty(),
                 qPrintable(u"controls a screen reader cannot press:\n"_s + found.actionless.join(u'\n')));
    }

    // A screen reader's press does what a click does, on the sidebar's pages as on any button.
    void pressingActs()
    {
        for (const Page::Value page : Page::all()) {
            QAccessibleInterface *row = walkWindow().byName.value(Page::label(page));
            QVERIFY2(row && row->actionInterface(), qPrintable(Page::label(page)));
            row->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            QTRY_COMPARE(app->page(), page);
        }
    }

    // The sidebar's rows say their page's word, without the emoji before it.
    void sidebarRowsSayTheirPage()
    {
        const Walk found = walkWindow();
        for (const Page::Value page : Page::all())
            QVERIFY2(
                found.controls.filter(u"page"_s + QString::number(page) + u" \""_s + Page::label(page) + u'"').size()
                    == 1,
                qPrintable(found.controls.join(u'\n')));
    }
};

QTEST_MAIN(AccessibleNamesTest)
#include "AccessibleNamesTest.moc"
