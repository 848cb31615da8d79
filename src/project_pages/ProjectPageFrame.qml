import QtQuick
import Vuro.Kit as Kit
import Vuro.Shell

// The chrome of a project page (members, roles, attributes, agents): the shell's page frame with
// a column of at most 880 (× scale), 2 rem from the sides, 1.5 rem above and below, 1.25 rem
// between the title row and the body, and the title in the page title style.
PageFrame {
    readonly property real rem: 16
    max_width: 880
    margin_x: 2 * rem
    padding_y: 1.5 * rem
    spacing: 1.25 * rem
    title_style: Kit.Theme.fonts.page_title
}
