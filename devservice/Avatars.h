// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class DevService;

// The members' portraits that the demo's chat, friends, messages and account name, under
// "/avatars/NAME.png": a disc of colour on a square, so that a client's round clip shows.
class Avatars
{
public:
    static void addRoutes(DevService &service);
};
