// SPDX-License-Identifier: GPL-3.0-or-later
.pragma library

// The visible item under `item` showing this text (a label or a button) or this title (a notice).
function shown(item, text) {
    if (!item || !item.visible)
        return null
    if (item.text === text || item.title === text)
        return item
    for (let i = 0; i < item.children.length; ++i) {
        const found = shown(item.children[i], text)
        if (found)
            return found
    }
    return null
}

// True when nothing from `item` down waits to be laid out again, so that a click lands where the
// item is drawn. `polishing` is the test case's isPolishScheduled.
function settled(item, polishing) {
    if (polishing(item))
        return false
    for (let i = 0; i < item.children.length; ++i) {
        if (!settled(item.children[i], polishing))
            return false
    }
    return true
}
