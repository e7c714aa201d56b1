#pragma once

#include "Site.h"

#include <QCoroTask>
#include <QStringList>

#include <optional>

// `velmora api`: one call to the service through the program's own client, for support and scripts.
// Prints the answer as compact JSON (exit 0), a refusal as {"code","status","text"} (exit 2), or
// the reason of a transport failure on stderr (exit 3). Usage errors exit 1.
class ApiCommand
{
public:
    // The whole command: velmora api ...
    static int main(int argc, char **argv);

    // Reads the arguments (after "velmora"): the exit code when the command ends there (help, or
    // wrong arguments with a message on stderr), nothing when it is to run.
    std::optional<int> parse(const QStringList &arguments);
    QCoro::Task<int> run();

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
