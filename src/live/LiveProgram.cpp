// SPDX-License-Identifier: GPL-3.0-or-later
#include "LiveProgram.h"

// Reads the programme's texts from JSON; the initializers must keep the members' declaration
// order.
LiveProgram LiveProgram::from(const J &program)
{
    return {
        .key = program[u"key"].s(),
        .emoji = program[u"emoji"].s(),
        .title = program[u"title"].s(),
        .chat = program[u"chat"].s(),
    };
}
