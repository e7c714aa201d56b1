// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Command.h"
#include "Site.h"

#include <QStringList>

// `velmora api`: one call to the service through the program's own client, for support and scripts.
// Prints the answer as compact JSON (exit 0), a refusal as {"code","status","text"} (exit 2), or
// the reason of a transport failure on stderr (exit 3). Usage errors exit 1.
class ApiCommand : public Command
{
public:
    void addOptions(QCommandLineParser &parser) override;
    QString read(const QCommandLineParser &parser, const QStringList &positional) override;
    QCoro::Task<int> run() override;

private:
    enum class Mode { Get, Body, Form, Social, Upload };

    QCoro::Task<Answer> call();

    Mode m_mode = Mode::Get;
    QString m_path;
    Site::Fields m_fields;
    QStringList m_photos;
    QByteArray m_body;
    QString m_type;
    QString m_referer;
};
