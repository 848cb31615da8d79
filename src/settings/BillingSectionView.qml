pragma ComponentBehavior: Bound
import QtQuick
import Vuro.Kit as Kit
import Vuro.App
import Vuro.Settings

// The billing section: two skeletons until the first answer, then the plan card (price, the
// three price rows, the subscription's state with the pay button "billing-pay" or the coming-soon
// text, the notice with "billing-refresh", the terms and, when the build names its address, the
// public offer "billing-offer") and the transactions card with the wallet's entries.
Column {
    id: view
    required property BillingSection section
    readonly property real s: Kit.Theme.scale
    readonly property real rem: Kit.Theme.text_size
    readonly property color emphasis: Appearance.green

    objectName: "billing-section"
    width: parent ? parent.width : implicitWidth
    spacing: 1.5 * rem

    Kit.Skeleton {
        objectName: "billing-loading"
        visible: !view.section.load_state.ready
        width: parent.width
        height: 280 * view.s
        radius: 14 * view.s
    }
    Kit.Skeleton {
        visible: !view.section.load_state.ready
        width: parent.width
        height: 200 * view.s
        radius: 14 * view.s
    }

    SettingsCard {
        objectName: "billing-plan"
        visible: view.section.load_state.ready
        width: parent.width
        title: I18n.texts["billing.plan_name"]
        hint: I18n.texts["billing.plan_tagline"]

        Kit.Label {
            objectName: "billing-price"
            width: parent.width
            text: view.section.price_line
            style: Kit.Theme.fonts.headline
        }
        Column {
            width: parent.width
            spacing: 0.625 * view.rem
            Repeater {
                model: view.section.price_rows
                delegate: Item {
                    id: price_row
                    required property string icon
                    required property string label
                    required property string amount
                    required property int index
                    objectName: "billing-row-" + index
                    width: parent.width
                    implicitHeight: Math.max(row_label.implicitHeight, 18 * view.s)
                    Kit.Icon {
                        id: row_icon
                        anchors.verticalCenter: parent.verticalCenter
                        width: 18 * view.s
                        height: width
                        name: price_row.icon
                        color: view.emphasis
                    }
                    Kit.Label {
                        id: row_label
                        objectName: "billing-row-label-" + price_row.index
                        anchors.left: row_icon.right
                        anchors.leftMargin: 0.75 * view.rem
                        anchors.right: row_amount.left
                        anchors.rightMargin: 0.75 * view.rem
                        anchors.verticalCenter: parent.verticalCenter
                        text: price_row.label
                        style: Kit.Theme.fonts.small
                    }
                    Kit.Label {
                        id: row_amount
                        objectName: "billing-row-amount-" + price_row.index
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: price_row.amount
                        style: Kit.Theme.fonts.small
                        wrapMode: Text.NoWrap
                    }
                }
            }
        }
        Item {
            objectName: "billing-footer"
            width: parent.width
            implicitHeight: Math.max(status_text.implicitHeight, pay.visible ? pay.height : soon.implicitHeight) + view.rem
            Rectangle {
                width: parent.width
                height: 1
                color: Kit.Theme.colors.border
            }
            Kit.Label {
                id: status_text
                objectName: "billing-status"
                anchors.left: parent.left
                anchors.right: pay.visible ? pay.left : soon.left
                anchors.rightMargin: view.rem
                anchors.bottom: parent.bottom
                anchors.bottomMargin: ((pay.visible ? pay.height : soon.implicitHeight) - implicitHeight) / 2
                text: view.section.status_text
                style: Kit.Theme.fonts.small
                weight: view.section.status === 1 ? Font.DemiBold : Font.Normal
                color: view.section.status === 1 ? view.emphasis : Kit.Theme.colors["muted.foreground"]
            }
            Kit.Button {
                id: pay
                objectName: "billing-pay"
                visible: view.section.can_pay
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                pill: true
                emphasised: true
                implicitHeight: 40 * view.s
                side_padding: 20 * view.s
                style: Kit.Theme.fonts.label
                text: view.section.pay_label
                busy: view.section.paying
                enabled: !view.section.paying
                onClicked: view.section.pay()
            }
            Kit.Label {
                id: soon
                objectName: "billing-pay-soon"
                visible: !view.section.can_pay
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                width: Math.min(implicitWidth, parent.width / 2)
                text: I18n.texts["billing.pay_soon"]
                style: Kit.Theme.fonts.caption
                muted: true
            }
        }
        Item {
            objectName: "billing-notice"
            visible: view.section.notice.length > 0
            width: parent.width
            implicitHeight: Math.max(notice_text.implicitHeight, refresh.height)
            Kit.Label {
                id: notice_text
                objectName: "billing-notice-text"
                anchors.left: parent.left
                anchors.right: refresh.left
                anchors.rightMargin: 0.75 * view.rem
                anchors.verticalCenter: parent.verticalCenter
                text: view.section.notice
                style: Kit.Theme.fonts.caption
            }
            Kit.Button {
                id: refresh
                objectName: "billing-refresh"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                pill: true
                icon: "refresh-cw"
                text: I18n.texts["billing.refresh"]
                onClicked: view.section.refresh()
            }
        }
        Kit.Label {
            objectName: "billing-terms"
            width: parent.width
            text: I18n.texts["billing.terms"]
            style: Kit.Theme.fonts.meta
            muted: true
            lineHeight: 1.45
        }
        Kit.Button {
            objectName: "billing-offer"
            visible: view.section.offer_shown
            pill: true
            icon: "external-link"
            text: I18n.texts["billing.offer"]
            onClicked: view.section.open_offer()
        }
    }

    SettingsCard {
        objectName: "billing-history"
        visible: view.section.load_state.ready
        width: parent.width
        title: I18n.texts["billing.history"]
        hint: view.section.balance_text

        Kit.Label {
            objectName: "billing-history-empty"
            visible: view.section.entries.count === 0
            width: parent.width
            text: I18n.texts["billing.history_empty"]
            style: Kit.Theme.fonts.small
            muted: true
        }
        // A wallet can hold thousands of entries: only those in the page's view are made.
        PageScrolledList {
            id: entry_list
            objectName: "billing-entries"
            visible: view.section.entries.count > 0
            width: parent.width
            model: view.section.entries
            delegate: Item {
                id: entry
                required property string key
                required property string icon
                required property string title
                required property string sub_line
                required property bool has_amount
                required property bool positive
                required property string amount
                required property string balance_after
                objectName: "billing-entry-" + key
                width: entry_list.width
                implicitHeight: Math.max(middle.implicitHeight, amounts.visible ? amounts.implicitHeight : 0) + 1.5 * view.rem
                Rectangle {
                    width: parent.width
                    height: 1
                    color: Kit.Theme.colors.border
                }
                Kit.Icon {
                    id: kind_icon
                    anchors.verticalCenter: parent.verticalCenter
                    width: 18 * view.s
                    height: width
                    name: entry.icon
                    color: Kit.Theme.colors["muted.foreground"]
                }
                Column {
                    id: middle
                    anchors.left: kind_icon.right
                    anchors.leftMargin: 0.75 * view.rem
                    anchors.right: amounts.visible ? amounts.left : parent.right
                    anchors.rightMargin: amounts.visible ? 0.75 * view.rem : 0
                    anchors.verticalCenter: parent.verticalCenter
                    Kit.Label {
                        width: parent.width
                        text: entry.title
                        style: Kit.Theme.fonts.small
                    }
                    Kit.Label {
                        width: parent.width
                        visible: entry.sub_line.length > 0
                        text: entry.sub_line
                        style: Kit.Theme.fonts.meta
                        muted: true
                    }
                }
                Column {
                    id: amounts
                    visible: entry.has_amount
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    Kit.Label {
                        objectName: "billing-entry-amount-" + entry.key
                        anchors.right: parent.right
                        text: entry.amount
                        style: Kit.Theme.fonts.small
                        weight: Font.DemiBold
                        wrapMode: Text.NoWrap
                        color: entry.positive ? view.emphasis : Kit.Theme.colors.foreground
                    }
                    Kit.Label {
                        anchors.right: parent.right
                        text: entry.balance_after
                        style: Kit.Theme.fonts.meta
                        muted: true
                        wrapMode: Text.NoWrap
                    }
                }
            }
        }
    }
}
