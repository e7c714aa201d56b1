#pragma once

#include <QString>

// The folder that holds everything the program keeps between runs (cookies, resume positions,
// web data), so that tests and demos never touch a member's real profile.
class Profile
{
public:
    // The folder given with --profile, or the platform's application data folder.
    static QString folder();
    static void setFolder(const QString &dir);
    // A file inside the folder; the folder is created (owner-only) on first use.
    static QString file(const QString &name);
};
