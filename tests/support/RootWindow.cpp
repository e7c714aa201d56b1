// SPDX-License-Identifier: GPL-3.0-or-later
#include "RootWindow.h"

#include <QQmlEngine>

using namespace Qt::StringLiterals;

// Loads the root QML from the resources into a new view and returns that view even when loading
// failed, in which case it stays hidden.
std::unique_ptr<QQuickView> openRootView(QSize size)
{
    auto view = std::make_unique<QQuickView>();
    // addImportPath puts each new path in front, so this folder is searched after qrc:/.
    view->engine()->addImportPath(QStringLiteral(VELMORA_QML_BUILT));
    view->engine()->addImportPath(u"qrc:/"_s); // first: the static modules
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->resize(size);
    view->setSource(QUrl(u"qrc:/Velmora/App/RootView.qml"_s));
    if (view->status() == QQuickView::Ready)
        view->show();
    return view;
}
