// SPDX-License-Identifier: GPL-3.0-or-later
.pragma library

// What a message row reads while its delegate is being taken down.
var noRow = {msgId: 0, system: false, markdown: "", pseudo: "", avatar: "", text: "", time: "", author: "", quote: "",
             drawCode: "", reactions: []}

// The row a delegate shows, or the empty row while the delegate is taken down.
function rowOf(loader) {
    return loader && loader.model ? loader.model : noRow
}
