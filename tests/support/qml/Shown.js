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
