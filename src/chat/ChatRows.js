// SPDX-License-Identifier: GPL-3.0-or-later
.pragma library

// What a message row reads while its delegate is being taken down.
var noRow = {msgId: 0, system: false, announcement: "", readAloud: "", pseudo: "", avatar: "", text: "", time: "",
             author: "", quote: "", drawCode: "", reactions: [], mark: ""}

// How close to the end, in pixels, the list still counts as at the bottom.
var endSlack = 4

// The row a delegate shows (the delegate itself, which holds its roles), or the empty row while the
// delegate is taken down.
function rowOf(loader) {
    return loader && loader.msgId !== undefined ? loader : noRow
}

// What a screen reader says of an ordinary message: who, when, what, and whether it names the member.
function readAloud(row) {
    return row.pseudo + ", " + row.time + " : " + row.text + (row.mark === "mention" ? ", te mentionne" : "")
}

// A style sheet giving rich text's links a colour.
function linkStyle(color) {
    return "<style>a { color: " + color + "; }</style>"
}
