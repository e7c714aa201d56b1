// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Site.h"

// Member actions: form posts that carry the member's anti-forgery token "csrf" first. The token is
// fetched once and kept for the run; a post refused as forbidden renews it and is sent once more.
class Social
{
public:
    static QCoro::Task<Answer> token(bool force, Tasks::Token token = {});
    static QCoro::Task<Answer> post(QString path, Site::Fields fields, Tasks::Token token = {});

    // The token belongs to the member's session: forget it when the member signs out.
    static void forget();

private:
    static QString s_csrf;
};
