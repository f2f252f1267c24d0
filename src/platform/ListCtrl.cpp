/*
 * Runs a report-style list on a flat QTreeView, with rows and columns held in ListModel and
 * selection and focus held in the toolkit's selection model. CListCtrl and CHeaderCtrl keep no
 * copy of the items: they look up the ListView behind their widget and work on its model. Painting
 * goes from paintEvent through drawRow and the delegate, asking the parent at the custom-draw
 * stages, or the owner for a whole row. Input and selection changes become parent notifications.
 * Autosized columns use text widths cached under a mutex, which a background thread can fill
 * beforehand.
 */
#include "platform/ListCtrl.h"

#include "platform/DC.h"
#include "platform/ImageList.h"
#include "platform/WindowMessages.h"
#include "platform/detail/DCInternal.h"
#include "platform/detail/EventBridge.h"
#include "platform/detail/ImageListPicture.h"
#include "platform/detail/WidgetBase.h"
#include "platform/detail/WindowHandles.h"

#include <QAbstractTableModel>
#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <numeric>
#include <thread>
#include <typeinfo>
#include <unordered_map>

namespace {

// The width the first column gives up for its check box. Drawing starts the 13-pixel box 2 pixels
// in, so it ends at 15 and leaves one pixel before the image or text.
constexpr int kCheckBoxWidth = 16;
constexpr int kCheckBoxSide = 13;  // the drawn box, when the row is high enough
constexpr int kTextMargin = 2;

// What the program set for a column. The width here is the one the column starts with; the
// header's section keeps the current one.
struct ListColumn {
    std::string text;
    int width = 60;
    int format = HDF_LEFT | HDF_STRING;
    int image = 0;
    HBITMAP bitmap = nullptr;
    LPARAM param = 0;
};

// Both vectors may be shorter than the column list, because entries are stored only up to the last
// column set. Readers go through Text and Image, which fill in for missing entries.
struct ListRow {
    std::vector<std::string> texts;
    std::vector<int> images;
    LPARAM param = 0;
    UINT state = 0;  // the bits the selection model does not keep: state image, cut, drop highlight, overlay
};

// The rows of a list, double-ended: a row inserted or removed at the top or the bottom moves no other row, so a
// list filled from the top (the newest row first) grows linearly; elsewhere a change moves the rows on the nearer
// side.
using ListRows = std::deque<ListRow>;

// The list's items and columns, kept as the system's code sees them (UTF-8 texts, image indexes).
class ListModel : public QAbstractTableModel {
public:
    // The model listens to its own signals, so the counters rise whichever method makes a change,
    // as long as it emits one. Writing a row's param directly emits none, which is why the callers
    // that do so raise contentVersion themselves.
    explicit ListModel(QObject* parent) : QAbstractTableModel(parent)
    {
        // Counts the changes of the items, so that work done on a copy of them knows whether it still holds.
        auto changed = [this] { ++version; };
        connect(this, &QAbstractItemModel::dataChanged, this, changed);
        connect(this, &QAbstractItemModel::rowsInserted, this, changed);
        connect(this, &QAbstractItemModel::rowsRemoved, this, changed);
        connect(this, &QAbstractItemModel::rowsMoved, this, changed);
        connect(this, &QAbstractItemModel::columnsInserted, this, changed);
        connect(this, &QAbstractItemModel::columnsRemoved, this, changed);
        connect(this, &QAbstractItemModel::modelReset, this, changed);
        connect(this, &QAbstractItemModel::layoutChanged, this, changed);
        // Counts only what a row holds and where it stands: rows in, out or moved, texts and item data.
        auto contentChanged = [this] { ++contentVersion; };
        connect(this, &QAbstractItemModel::rowsInserted, this, contentChanged);
        connect(this, &QAbstractItemModel::rowsRemoved, this, contentChanged);
        connect(this, &QAbstractItemModel::rowsMoved, this, contentChanged);
        connect(this, &QAbstractItemModel::modelReset, this, contentChanged);
        connect(this, &QAbstractItemModel::layoutChanged, this, contentChanged);
    }

    // Compared for equality, not for order. A redraw request or a check box toggle raises it too,
    // because both emit dataChanged.
    unsigned version = 0;
    unsigned contentVersion = 0;

    std::vector<ListColumn> columns;
    ListRows rows;
    // A borrowed pointer: the program must keep the image list alive while it is set here.
    CImageList* headerImages = nullptr;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(rows.size());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(columns.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return {};
        return ToQString(Text(index.row(), index.column()));
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        // Editable so that the view can open the label editor; ListView turns the edit triggers
        // off, so clicks and keys do not open it.
        return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Gives a reference into the row, or to one shared empty string for a missing row or column,
    // so callers need no check of their own. The reference holds only until the row or its texts
    // change.
    const std::string& Text(int row, int column) const
    {
        static const std::string empty;
        if (!ValidRow(row) || column < 0)
            return empty;
        const ListRow& r = rows[static_cast<size_t>(row)];
        return static_cast<size_t>(column) < r.texts.size() ? r.texts[static_cast<size_t>(column)] : empty;
    }
    int Image(int row, int column) const
    {
        if (!ValidRow(row) || column < 0)
            return -1;
        const ListRow& r = rows[static_cast<size_t>(row)];
        if (static_cast<size_t>(column) < r.images.size())
            return r.images[static_cast<size_t>(column)];
        // A row without an image entry shows image 0 in the first column and none elsewhere.
        return column == 0 ? 0 : -1;
    }
    // The caller must have checked the row and column. Setting column 3 on a row that holds one
    // text grows texts to four entries, and the two between stay empty.
    void SetText(int row, int column, const std::string& text)
    {
        ListRow& r = rows[static_cast<size_t>(row)];
        if (r.texts.size() <= static_cast<size_t>(column))
            r.texts.resize(static_cast<size_t>(column) + 1);
        r.texts[static_cast<size_t>(column)] = text;
        // dataChanged raises version but not contentVersion, so a new text is counted here by
        // hand.
        ++contentVersion;
        Changed(row, column);
    }
    void SetImage(int row, int column, int image)
    {
        ListRow& r = rows[static_cast<size_t>(row)];
        if (r.images.size() <= static_cast<size_t>(column))
            r.images.resize(static_cast<size_t>(column) + 1, -1);
        r.images[static_cast<size_t>(column)] = image;
        Changed(row, column);
    }
    bool ValidRow(int row) const { return row >= 0 && static_cast<size_t>(row) < rows.size(); }
    void Changed(int row, int column)
    {
        QModelIndex at = index(row, std::max(0, column));
        emit dataChanged(at, at);
    }
    // Announces the whole row in one signal, which makes the view repaint it; without columns
    // there is no cell to name.
    void RowChanged(int row)
    {
        if (!columns.empty())
            emit dataChanged(index(row, 0), index(row, static_cast<int>(columns.size()) - 1));
    }
    void ColumnsChanged() { emit headerDataChanged(Qt::Horizontal, 0, std::max(0, columnCount() - 1)); }
    // The begin and end calls must enclose the change: the view drops its selection and its cached
    // rows on a reset, and rows changed outside the pair would leave it with stale ones.
    void Reset(const std::function<void()>& change)
    {
        beginResetModel();
        change();
        endResetModel();
    }
    void InsertColumnWith(int at, const std::function<void()>& change)
    {
        beginInsertColumns(QModelIndex(), at, at);
        change();
        endInsertColumns();
    }
    void RemoveColumnWith(int at, const std::function<void()>& change)
    {
        beginRemoveColumns(QModelIndex(), at, at);
        change();
        endRemoveColumns();
    }
    // For changes that move rows or mix new ones in. The persistent indexes are not updated, so
    // callers rebuild the selection and the focus themselves afterwards.
    void Layout(const std::function<void()>& change)
    {
        emit layoutAboutToBeChanged();
        change();
        emit layoutChanged();
    }
    void InsertRow(int at, ListRow row)
    {
        beginInsertRows(QModelIndex(), at, at);
        rows.insert(rows.begin() + at, std::move(row));
        endInsertRows();
    }
    // The block must not be empty: the last row announced is at + size - 1, so 3 rows at 5 are
    // announced as 5 to 7.
    void InsertRows(int at, std::vector<ListRow> block)
    {
        beginInsertRows(QModelIndex(), at, at + static_cast<int>(block.size()) - 1);
        rows.insert(rows.begin() + at, std::make_move_iterator(block.begin()), std::make_move_iterator(block.end()));
        endInsertRows();
    }
    void RemoveRow(int at) { RemoveRows(at, 1); }
    // count must be at least 1 and the range must lie inside rows; nothing is checked here.
    // DeleteItem and DeleteItems check before they call.
    void RemoveRows(int at, int count)
    {
        beginRemoveRows(QModelIndex(), at, at + count - 1);
        rows.erase(rows.begin() + at, rows.begin() + at + count);
        endRemoveRows();
    }
};

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || static_cast<size_t>(section) >= columns.size())
        return {};
    const ListColumn& column = columns[static_cast<size_t>(section)];
    switch (role) {
    case Qt::DisplayRole:
        // A title is shown when the format has HDF_STRING or is 0; a format made of other bits
        // alone gives no text.
        return (column.format & HDF_STRING) || column.format == 0 ? ToQString(column.text) : QVariant();
    case Qt::TextAlignmentRole: {
        int justify = column.format & HDF_JUSTIFYMASK;
        Qt::Alignment align = justify == HDF_RIGHT    ? Qt::AlignRight
                              : justify == HDF_CENTER ? Qt::AlignHCenter
                                                      : Qt::AlignLeft;
        return QVariant::fromValue(align | Qt::AlignVCenter);
    }
    case Qt::DecorationRole:
        if ((column.format & HDF_IMAGE) && headerImages != nullptr) {
            QImage image = ImageOfList(headerImages, column.image);
            if (!image.isNull())
                return image;
        }
        return {};
    default:
        return {};
    }
}

// Turns a list column's justification into the header's, with HDF_STRING added so that headerData
// shows the title. Left is the answer for anything but right or centre.
int HeaderFormatOfList(int listFormat)
{
    int justify = listFormat & LVCFMT_JUSTIFYMASK;
    int format = justify == LVCFMT_RIGHT ? HDF_RIGHT : justify == LVCFMT_CENTER ? HDF_CENTER : HDF_LEFT;
    return format | HDF_STRING;
}

class ListView;
ListView* AsList(QWidget* widget);

// The header of a list: paints owner-drawn items through the header window's WM_DRAWITEM.
class ListHeader : public QHeaderView {
public:
    explicit ListHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    bool PaintOwnerDrawn(QPainter* painter, const QRect& rect, int logicalIndex) const;
};

class ListDelegate : public QStyledItemDelegate {
public:
    explicit ListDelegate(ListView* view);
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    ListView* m_view;
};

// The widget of a list control: a flat tree view over the list's model, drawn cell by cell through custom draw.
class ListView : public QTreeView, public WindowTextWidget {
public:
    // The width the column's title needs, measured as one line: line breaks in a title count as blanks, as the
    // system's own header measures them (callers that show two-line titles narrow the result themselves).
    int TitleWidth(int column) const
    {
        QString title = model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        QFontMetrics metrics(header()->font());
        int widestLine = 0;
        for (const QString& line : title.split(QLatin1Char('\n')))
            widestLine = std::max(widestLine, metrics.horizontalAdvance(line));
        int oneLine = metrics.horizontalAdvance(QString(title).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        // The section hint includes the style's margins but takes a two-line title by its widest
        // line. Swapping that line for the one-line width keeps the margins: a hint of 42, lines
        // of 30 and 22 and a one-line width of 55 give 42 + 55 - 30 = 67.
        return header()->sectionSizeHint(column) + oneLine - widestLine;
    }
    ListView(QWidget* parent, DWORD style) : QTreeView(parent), m_style(style), m_model(new ListModel(this))
    {
        setHeader(new ListHeader(this));
        // setModel also creates the selection model, so the connection to selectionChanged below
        // must come after it.
        setModel(m_model);
        setItemDelegate(new ListDelegate(this));
        setRootIsDecorated(false);
        setItemsExpandable(false);
        // Lets the view take the first row's height for the others, which keeps long lists quick
        // to lay out; rows of different heights are therefore not possible.
        setUniformRowHeights(true);
        setAllColumnsShowFocus(true);
        setSelectionBehavior(QAbstractItemView::SelectRows);
        setSelectionMode((style & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection
                                                 : QAbstractItemView::ExtendedSelection);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        header()->setStretchLastSection(false);
        header()->setSectionsMovable(false);
        header()->setMinimumSectionSize(0);
        header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        ApplyStyle();
        connect(header(), &QHeaderView::sectionClicked, this, [this](int section) { NotifyColumnClick(section); });
        connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
                [this](const QItemSelection& selected, const QItemSelection& deselected) {
                    NotifySelection(selected, LVIS_SELECTED, 0);
                    NotifySelection(deselected, 0, LVIS_SELECTED);
                });
    }

    ListModel* Model() const { return m_model; }
    DWORD Style() const { return m_style; }
    void SetStyle(DWORD style)
    {
        m_style = style;
        // Forgotten so that the owner is asked again when the rows are next measured.
        m_ownerRowHeight = 0;
        ApplyStyle();
        scheduleDelayedItemsLayout();
        viewport()->update();
    }
    bool OwnerDrawn() const { return (m_style & LVS_OWNERDRAWFIXED) != 0; }
    // The height a row needs for its pictures, as the images and check boxes were when last set: a small or state
    // image whole with a pixel below it, a check box with a pixel around it. Kept as a number: the image lists
    // belong to the program and may go before a late layout of the rows.
    int PictureRowHeight() const { return m_pictureRowHeight; }
    // Rows are measured again (after the pictures or the check boxes changed).
    void RelayoutRows()
    {
        // With check boxes and 16-pixel images this ends at max(13 + 2, 16 + 1) = 17; with neither
        // it is 0 and the text height alone decides.
        int height = Checkboxes() ? kCheckBoxSide + 2 : 0;
        for (CImageList* images : {smallImages, stateImages}) {
            int cx = 0;
            int cy = 0;
            if (images != nullptr && images->GetIconSize(&cx, &cy))
                height = std::max(height, cy + 1);
        }
        m_pictureRowHeight = height;
        scheduleDelayedItemsLayout();
        viewport()->update();
    }
    // The CListCtrl attached to this widget, or null when the window has another class or there is
    // none; callers must test it.
    CListCtrl* Owner() const { return dynamic_cast<CListCtrl*>(CWnd::FromHandle(HandleOfWidget(this))); }
    // The row height of an owner-drawn list: the owner's answer to the proposed height, asked once.
    int OwnerRowHeight(int proposed) const
    {
        // 0 means not asked yet. The answer is raised to at least 1 before it is kept, so a kept
        // answer is not mistaken for a missing one.
        if (m_ownerRowHeight > 0)
            return m_ownerRowHeight;
        MEASUREITEMSTRUCT measure;
        measure.CtlType = ODT_LISTVIEW;
        measure.CtlID = static_cast<UINT>(WidgetControlId(this));
        measure.itemHeight = static_cast<UINT>(std::max(1, proposed));
        if (CListCtrl* owner = Owner())
            owner->MeasureItem(&measure);
        m_ownerRowHeight = std::max(1, static_cast<int>(measure.itemHeight));
        return m_ownerRowHeight;
    }
    DWORD exStyle = 0;
    CImageList* smallImages = nullptr;
    CImageList* stateImages = nullptr;

    std::string WindowText() const override { return {}; }
    void SetWindowText(const std::string&) override {}

    // Client coordinates of the list window from the viewport's, and back.
    QPoint ToClient(QPoint viewportPoint) const { return viewportPoint + viewport()->pos(); }
    // The viewport starts below the header: with one 24 pixels high and no frame, client point (5,
    // 30) is viewport point (5, 6).
    QPoint ToViewport(QPoint clientPoint) const { return clientPoint - viewport()->pos(); }

    // Takes top and height from the first column's cell and the width from the whole header, so
    // the row also covers columns that are scrolled out of sight. Scrolled by 40 with columns 300
    // wide in total, it starts at -40 and is 300 wide.
    QRect RowRect(int row) const
    {
        QRect first = visualRect(m_model->index(row, 0));
        if (!first.isValid())
            return {};
        return QRect(-header()->offset(), first.top(), header()->length(), first.height());
    }
    QRect CellRect(int row, int column) const
    {
        QRect rowRect = RowRect(row);
        if (!rowRect.isValid())
            return {};
        return QRect(header()->sectionViewportPosition(column), rowRect.top(), header()->sectionSize(column),
                     rowRect.height());
    }

    bool Checkboxes() const { return (exStyle & LVS_EX_CHECKBOXES) != 0; }
    // The width the widest cell of the column needs as the cells are drawn: check box, image, text and margins.
    int ContentWidth(int column) const
    {
        // While a MeasureTextsInBackground callback runs, the worker's widths answer here; at
        // other times the vector is empty and the column is measured.
        if (static_cast<size_t>(column) < m_measuredWidths.size())
            return m_measuredWidths[static_cast<size_t>(column)];
        QFontMetricsF metrics(font());
        // Held for the whole column, since widths refers into the shared map and the worker may
        // add to it.
        std::lock_guard<std::mutex> lock(TextWidthsLock());
        TextWidths& widths = TextWidthsOf(font().key());
        int widest = 0;
        // A text repeated down the column is looked up once.
        const std::string* previousText = nullptr;
        int previousWidth = 0;
        for (int row = 0; row < static_cast<int>(m_model->rows.size()); ++row) {
            const std::string& text = m_model->Text(row, column);
            if (previousText == nullptr || *previousText != text) {
                previousWidth = TextWidth(metrics, widths, text);
                previousText = &text;
            }
            widest = std::max(widest, BesideText(row, column) + previousWidth);
        }
        return widest;
    }
    // The pixels a cell takes beside its text: margins, image and, in the first column, the check box.
    int BesideText(int row, int column) const
    {
        // An image of 16 and two margins of 2 give 20; a check box in the first column makes it
        // 36.
        int width = ImageWidth(row, column) + 2 * kTextMargin;
        if (column == 0 && Checkboxes())
            width += kCheckBoxWidth;
        return width;
    }
    // Works out on a worker the width each column's cells need (the widest cell, as ContentWidth gives it), measuring
    // there the texts that have no width kept yet, when the list has at least `least` cells; then runs done on the GUI
    // thread as a posted call of the list's window (not when the window went first, nor when a later call took its
    // place). While done runs, ContentWidth answers with those widths unless the items, the font or the images
    // changed meanwhile. False, starting nothing, for a smaller list: the caller sizes at once.
    bool MeasureTextsInBackground(size_t least, std::function<void()> done)
    {
        if (m_model->rows.size() * m_model->columns.size() < least)
            return false;
        // The old worker must be joined before a new thread is assigned, as assigning over a
        // joinable thread ends the program. The stop flag is lowered only after that, or the old
        // worker could miss it.
        StopMeasuring();
        // Marks this call. A callback posted by an earlier worker may still arrive; it finds
        // another number and does nothing.
        const unsigned request = ++m_measureRequest;
        m_stopMeasuring = false;
        // The worker measures with a font of its own: a copy would share the list's font data, which the toolkit
        // changes as it measures. The widths are kept under the list's font.
        QFont workerFont;
        workerFont.fromString(font().toString());
        const HWND handle = HandleOfWidget(this);
        // Taken on the GUI thread together with the copy of the cells, so it describes exactly
        // what the worker measures.
        const CellSizing sizing = CurrentSizing();
        // The worker gets copies of the cells and touches the view only through m_stopMeasuring;
        // the shared width cache is reached under its mutex. The rest of the view stays with the
        // GUI thread.
        m_measurer = std::thread([this, handle, request, sizing, workerFont = std::move(workerFont),
                                  fontKey = font().key(), columns = CopyColumnCells(), done = std::move(done)] {
            std::vector<int> widths;
            if (!MeasureColumns(workerFont, fontKey, columns, m_stopMeasuring, widths))
                return;
            PostWindowCall(handle, [request, sizing, widths = std::move(widths), done](CWnd& window) {
                ListView* list = AsList(window.GetWidget());
                if (list == nullptr || request != list->m_measureRequest)
                    return;
                list->StopMeasuring();
                // Items, font or images may have changed since the start. The widths are then left
                // unset, and done runs all the same, with ContentWidth measuring afresh.
                if (list->CurrentSizing() == sizing)
                    list->m_measuredWidths = widths;
                done();
                // Dropped once done returns, because nothing would mark them stale after a later
                // change.
                list->m_measuredWidths.clear();
            });
        });
        return true;
    }
    // What the worker's widths hold for: the items' version, the font and how images and check boxes take room.
    struct CellSizing {
        unsigned version = 0;
        QString fontKey;
        CImageList* images = nullptr;
        DWORD exStyle = 0;
        // Kept beside the pointer, because another image list could come to live at the same
        // address.
        int imageWidth = 0;
        bool operator==(const CellSizing&) const = default;
    };
    CellSizing CurrentSizing() const
    {
        int cx = 0;
        int cy = 0;
        if (smallImages == nullptr || !smallImages->GetIconSize(&cx, &cy))
            cx = 0;
        return CellSizing{m_model->version, font().key(), smallImages, exStyle, cx};
    }
    // A column's cells as the worker sizes them: each text and the pixels beside it.
    struct ColumnCells {
        std::vector<std::string> texts;
        std::vector<int> beside;
    };
    // Runs on the GUI thread before the worker starts. Row i of a column has its text in texts[i]
    // and its other pixels in beside[i], so the two vectors must stay the same length.
    std::vector<ColumnCells> CopyColumnCells() const
    {
        const int rows = static_cast<int>(m_model->rows.size());
        std::vector<ColumnCells> columns(m_model->columns.size());
        for (size_t column = 0; column < columns.size(); ++column) {
            ColumnCells& cells = columns[column];
            cells.texts.reserve(static_cast<size_t>(rows));
            cells.beside.reserve(static_cast<size_t>(rows));
            for (int row = 0; row < rows; ++row) {
                cells.texts.push_back(m_model->Text(row, static_cast<int>(column)));
                cells.beside.push_back(BesideText(row, static_cast<int>(column)));
            }
        }
        return columns;
    }
    // The worker reads m_stopMeasuring through this object, so it must have ended before the
    // members go; a joinable thread destroyed unjoined would also end the program.
    ~ListView() override { StopMeasuring(); }
    // The width of a text in the list's font, kept by font and text for every list: lists that are filled again,
    // or that show the texts of another list, measure each text once. A text's advance may end within a pixel: the
    // width takes that pixel whole, or the drawn cell would cut the text's last letters. Called under the lock of
    // the kept widths.
    using TextWidths = std::unordered_map<std::string, int>;
    // A static local, so the lists share one mutex, built on first use. The maps of kept widths
    // may be touched only while it is held.
    static std::mutex& TextWidthsLock()
    {
        static std::mutex lock;
        return lock;
    }
    static TextWidths& TextWidthsOf(const QString& fontKey)
    {
        // A std::map keeps references to its values good when other fonts are added, so a
        // TextWidths reference outlives such an insertion.
        static std::map<QString, TextWidths> widthsByFont;
        return widthsByFont[fontKey];
    }
    static int MeasuredWidth(const QFontMetricsF& metrics, const std::string& text)
    {
        // An advance of 40.2 is kept as 41, while exactly 40 stays 40.
        return static_cast<int>(std::ceil(metrics.horizontalAdvance(QString::fromStdString(text))));
    }
    static void KeepWidth(TextWidths& widths, const std::string& text, int width)
    {
        // Caps the memory of one font's cache by starting afresh when it is full. Callers hold the
        // widths they need in their own variables, so clearing does not lose a result in use.
        if (widths.size() >= kMaxKeptTextWidths)
            widths.clear();
        // A text measured by both threads at once is already there the second time; emplace then
        // leaves the first width.
        widths.emplace(text, width);
    }
    static int TextWidth(const QFontMetricsF& metrics, TextWidths& widths, const std::string& text)
    {
        if (text.empty())
            return 0;
        auto known = widths.find(text);
        if (known != widths.end())
            return known->second;
        int width = MeasuredWidth(metrics, text);
        KeepWidth(widths, text, width);
        return width;
    }
    // The widest cell of each column (ContentWidth's figure) in the font, on the calling thread: a text repeated down
    // a column is taken once; known texts are looked up and new ones measured and kept under fontKey, a batch at a
    // time. False when stopped first.
    static bool MeasureColumns(const QFont& font, const QString& fontKey, const std::vector<ColumnCells>& columns,
                               const std::atomic<bool>& stop, std::vector<int>& widths)
    {
        // The metrics belong to the worker's own font and are used outside the lock; the list's
        // font appears here only as the key.
        QFontMetricsF metrics(font);
        // The lock is taken per batch, so the GUI thread can get in between batches, and the stop
        // flag is read every 512 cells.
        constexpr size_t kBatch = 512;
        std::vector<int> textWidths;
        std::vector<size_t> unknown;
        widths.assign(columns.size(), 0);
        for (size_t column = 0; column < columns.size(); ++column) {
            const ColumnCells& cells = columns[column];
            const size_t count = cells.texts.size();
            textWidths.assign(count, 0);
            for (size_t first = 0; first < count; first += kBatch) {
                if (stop)
                    return false;
                const size_t end = std::min(count, first + kBatch);
                unknown.clear();
                {
                    std::lock_guard<std::mutex> lock(TextWidthsLock());
                    const TextWidths& kept = TextWidthsOf(fontKey);
                    for (size_t i = first; i < end; ++i) {
                        const std::string& text = cells.texts[i];
                        if (text.empty())
                            continue;
                        // Compares with the text above even across a batch border, so the mark may
                        // refer to a cell of the batch before. It is resolved after the column's
                        // last batch.
                        if (i > 0 && cells.texts[i - 1] == text) {
                            textWidths[i] = -1;  // as the cell above
                            continue;
                        }
                        auto known = kept.find(text);
                        if (known != kept.end())
                            textWidths[i] = known->second;
                        else
                            unknown.push_back(i);
                    }
                }
                // Measuring is the slow part and needs no lock; textWidths keeps the results until
                // they are entered in the cache below.
                for (size_t i : unknown)
                    textWidths[i] = MeasuredWidth(metrics, cells.texts[i]);
                if (!unknown.empty()) {
                    std::lock_guard<std::mutex> lock(TextWidthsLock());
                    TextWidths& kept = TextWidthsOf(fontKey);
                    for (size_t i : unknown)
                        KeepWidth(kept, cells.texts[i], textWidths[i]);
                }
            }
            int widest = 0;
            // Goes from top to bottom, so the cell above is settled before it is copied: widths
            // 30, -1, -1 become 30, 30, 30. The first cell is never marked, which keeps i - 1 in
            // range.
            for (size_t i = 0; i < count; ++i) {
                if (textWidths[i] < 0)
                    textWidths[i] = textWidths[i - 1];
                widest = std::max(widest, cells.beside[i] + textWidths[i]);
            }
            widths[column] = widest;
        }
        return true;
    }
    // Raises the flag, which the worker reads at its next batch, and waits until it has ended. The
    // lock of the text widths must not be held here, because the worker may be waiting for it and
    // the join would not return. Without a worker this does no more than raise the flag.
    void StopMeasuring()
    {
        m_stopMeasuring = true;
        if (m_measurer.joinable())
            m_measurer.join();
    }
    int ImageWidth(int row, int column) const
    {
        int cx = 0;
        int cy = 0;
        // The first column shows images by default; the others need LVS_EX_SUBITEMIMAGES. Drawing,
        // measuring and hit testing share this figure, so they agree on where the text begins.
        bool images = column == 0 || (exStyle & LVS_EX_SUBITEMIMAGES);
        if (!images || smallImages == nullptr || m_model->Image(row, column) < 0 || !smallImages->GetIconSize(&cx, &cy))
            return 0;
        return cx;
    }

    // The hit-test flags of a point on a cell (viewport coordinates).
    UINT CellHitFlags(int row, int column, QPoint point) const
    {
        QRect cell = CellRect(row, column);
        // Counted from the cell's left edge in the order DefaultDrawCell draws: box, image, text.
        // With check boxes and a 16-pixel image, x = 20 leaves 4 after the box and hits the image,
        // while x = 33 leaves 17 and hits the label.
        int x = point.x() - cell.left();
        if (column == 0 && Checkboxes()) {
            if (x < kCheckBoxWidth)
                return LVHT_ONITEMSTATEICON;
            x -= kCheckBoxWidth;
        }
        int imageWidth = ImageWidth(row, column);
        return x < imageWidth ? LVHT_ONITEMICON : LVHT_ONITEMLABEL;
    }

    void NotifyList(UINT code, int item, int subItem, QPoint client)
    {
        NMITEMACTIVATE notify;
        notify.hdr.code = code;
        notify.iItem = item;
        notify.iSubItem = subItem;
        notify.ptAction = POINT{client.x(), client.y()};
        NotifyParent(this, notify.hdr);
    }
    void NotifyItemChanged(int item, UINT newState, UINT oldState, UINT changed)
    {
        NMLISTVIEW notify;
        notify.hdr.code = LVN_ITEMCHANGED;
        notify.iItem = item;
        notify.uNewState = newState;
        notify.uOldState = oldState;
        notify.uChanged = changed;
        // The row may be gone by the time it is reported, for example after a handler deleted it;
        // its param is then given as 0.
        notify.lParam = m_model->ValidRow(item) ? m_model->rows[static_cast<size_t>(item)].param : 0;
        NotifyParent(this, notify.hdr);
    }

    // Custom draw of one cell into dc; true when the handler drew it (CDRF_SKIPDEFAULT).
    bool CustomDrawCell(CDC* dc, int row, int column, const RECT& rect, UINT itemState, COLORREF& text,
                        COLORREF& background)
    {
        // The parent's answer to CDDS_PREPAINT, stored by paintEvent, decides whether items are
        // announced; without the bit the cell costs no message.
        if (!(m_paintAnswer & CDRF_NOTIFYITEMDRAW))
            return false;
        NMLVCUSTOMDRAW draw;
        draw.nmcd.hdr.code = NM_CUSTOMDRAW;
        draw.nmcd.hdc = dc;
        draw.nmcd.rc = rect;
        draw.nmcd.dwItemSpec = static_cast<DWORD_PTR>(row);
        draw.nmcd.uItemState = itemState;
        draw.nmcd.lItemlParam = m_model->rows[static_cast<size_t>(row)].param;
        draw.clrText = text;
        draw.clrTextBk = background;
        // A row is painted cell by cell, but CDDS_ITEMPREPAINT goes out once per row and paint
        // event; the later cells reuse the answer stored in m_itemAnswers.
        auto known = m_itemAnswers.find(row);
        LRESULT itemAnswer = 0;
        if (known == m_itemAnswers.end()) {
            draw.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
            QPointer<ListView> alive(this);
            itemAnswer = NotifyParent(this, draw.nmcd.hdr);
            // The handler destroyed the view. Answering true keeps the caller from drawing, and it
            // must test its own pointer before touching the view.
            if (!alive)
                return true;
            m_itemAnswers[row] = itemAnswer;
        } else {
            itemAnswer = known->second;
        }
        if (itemAnswer & CDRF_SKIPDEFAULT)
            return true;
        if (!(itemAnswer & CDRF_NOTIFYSUBITEMDRAW))
            return false;
        // Sent per cell. After this stage the colours are copied back to the caller, for
        // DefaultDrawCell to use when the handler leaves the drawing to the list.
        draw.nmcd.dwDrawStage = CDDS_ITEMPREPAINT | CDDS_SUBITEM;
        draw.iSubItem = column;
        LRESULT answer = NotifyParent(this, draw.nmcd.hdr);
        text = draw.clrText;
        background = draw.clrTextBk;
        return (answer & CDRF_SKIPDEFAULT) != 0;
    }

    void DefaultDrawCell(CDC* dc, int row, int column, RECT rect, COLORREF text, COLORREF background)
    {
        // Fills first, then uses up the cell from the left: box and image each move rect.left on,
        // so the text gets what remains.
        dc->FillSolidRect(&rect, background);
        if (column == 0 && Checkboxes()) {
            // Leaves a pixel above and below: a row 12 high gives a box of 10, and from 15 up it
            // is the full 13. The box is then centred, so a row of 17 puts it 2 pixels down.
            int side = std::min(kCheckBoxSide, static_cast<int>(rect.bottom - rect.top) - 2);
            RECT box{rect.left + 2, rect.top + (rect.bottom - rect.top - side) / 2, 0, 0};
            box.right = box.left + side;
            box.bottom = box.top + side;
            // State image 2 stands for checked and 1 for unchecked; ToggleCheck, GetCheck and
            // SetCheck keep to the same numbers.
            UINT checked =
                (m_model->rows[static_cast<size_t>(row)].state & LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2);
            dc->DrawFrameControl(&box, DFC_BUTTON, DFCS_BUTTONCHECK | (checked ? DFCS_CHECKED : 0));
            rect.left += kCheckBoxWidth;
        }
        // ImageWidth is above 0 only when the small image list is set and has a size, so the
        // pointer needs no further test.
        if (int width = ImageWidth(row, column); width > 0) {
            int cx = 0;
            int cy = 0;
            smallImages->GetIconSize(&cx, &cy);
            POINT at{rect.left, rect.top + (rect.bottom - rect.top - cy) / 2};
            smallImages->Draw(dc, m_model->Image(row, column), at, ILD_TRANSPARENT);
            rect.left += width;
        }
        const std::string& value = m_model->Text(row, column);
        if (value.empty())
            return;
        int justify = m_model->columns[static_cast<size_t>(column)].format & HDF_JUSTIFYMASK;
        UINT align = justify == HDF_RIGHT ? DT_RIGHT : justify == HDF_CENTER ? DT_CENTER : DT_LEFT;
        // These margins are the two counted by BesideText; a change here must be made there too,
        // or autosized columns would cut their text.
        rect.left += kTextMargin;
        rect.right -= kTextMargin;
        dc->SetTextColor(text);
        dc->SetBkMode(TRANSPARENT);
        dc->DrawText(value, &rect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS | align);
    }

    bool RowSelected(int row) const { return selectionModel()->isRowSelected(row, QModelIndex()); }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        NMLVKEYDOWN notify;
        notify.hdr.code = LVN_KEYDOWN;
        notify.wVKey = static_cast<WORD>(VirtualKeyOfToolkitKey(event->key(), static_cast<int>(event->modifiers())));
        // The handler may close the window; the pointer turns null then and the toolkit's handling
        // is skipped.
        QPointer<ListView> alive(this);
        if (notify.wVKey != 0)
            NotifyParent(this, notify.hdr);
        if (alive)
            QTreeView::keyPressEvent(event);
    }
    void paintEvent(QPaintEvent* event) override
    {
        NMLVCUSTOMDRAW draw;
        draw.nmcd.hdr.code = NM_CUSTOMDRAW;
        draw.nmcd.dwDrawStage = CDDS_PREPAINT;
        QPointer<ListView> alive(this);
        m_paintAnswer = NotifyParent(this, draw.nmcd.hdr);
        // Answers from the last paint no longer hold, since the handler may now decide otherwise
        // for a row.
        m_itemAnswers.clear();
        if (alive)
            QTreeView::paintEvent(event);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        QPoint point = event->position().toPoint();
        QModelIndex at = indexAt(point);
        // The box is toggled whether or not the row is selected, and the press then goes on to the
        // toolkit's own handling.
        if (event->button() == Qt::LeftButton && at.isValid() && Checkboxes() &&
            CellHitFlags(at.row(), at.column(), point) == LVHT_ONITEMSTATEICON) {
            ToggleCheck(at.row());
        }
        m_pressed = event->button();
        QTreeView::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QPointer<ListView> alive(this);
        QTreeView::mouseReleaseEvent(event);
        // A click needs the same button pressed and released. m_pressed is cleared below, so a
        // release without a press of its own sends no further NM_CLICK or NM_RCLICK.
        if (!alive || event->button() != m_pressed)
            return;
        m_pressed = Qt::NoButton;
        QPoint point = event->position().toPoint();
        QModelIndex at = indexAt(point);
        UINT code = event->button() == Qt::RightButton ? NM_RCLICK : NM_CLICK;
        // A click beside the rows is still reported, with item -1 and sub-item 0.
        if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)
            NotifyList(code, at.isValid() ? at.row() : -1, at.isValid() ? at.column() : 0, ToClient(point));
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        QPointer<ListView> alive(this);
        QTreeView::mouseDoubleClickEvent(event);
        if (!alive || event->button() != Qt::LeftButton)
            return;
        QPoint point = event->position().toPoint();
        QModelIndex at = indexAt(point);
        NotifyList(NM_DBLCLK, at.isValid() ? at.row() : -1, at.isValid() ? at.column() : 0, ToClient(point));
    }
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (OwnerDrawn()) {
            if (CListCtrl* owner = Owner()) {
                OwnerDrawRow(painter, owner, index.row());
                return;
            }
        }
        // The cells draw their own selection; the view's row highlight would lie under them.
        QStyleOptionViewItem plain = option;
        plain.state &= ~QStyle::State_Selected;
        QTreeView::drawRow(painter, plain, index);
    }

private:
    // Carries the style bits over to the view and can run again at will, since each setting is
    // written outright and none depends on the old style.
    void ApplyStyle()
    {
        setSelectionMode((m_style & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection
                                                   : QAbstractItemView::ExtendedSelection);
        header()->setSectionsClickable((m_style & LVS_NOSORTHEADER) == 0);
        setHeaderHidden((m_style & LVS_NOCOLUMNHEADER) != 0);
    }
    void OwnerDrawRow(QPainter* painter, CListCtrl* owner, int row) const
    {
        QRect bounds = RowRect(row);
        if (!bounds.isValid() || bounds.isEmpty())
            return;
        // The owner draws into a picture of the row's size rather than on the painter. rcItem and
        // the target's offset both use client coordinates, so a row at client (0, 40) is drawn at
        // the top of the picture.
        auto picture = std::make_shared<QImage>(bounds.size(), QImage::Format_RGB32);
        picture->fill(ToQColor(GetSysColor(COLOR_WINDOW)));
        QPoint clientTopLeft = ToClient(bounds.topLeft());
        DRAWITEMSTRUCT draw;
        draw.CtlType = ODT_LISTVIEW;
        draw.CtlID = static_cast<UINT>(WidgetControlId(this));
        draw.itemID = static_cast<UINT>(row);
        draw.itemAction = ODA_DRAWENTIRE;
        bool focusRow = currentIndex().isValid() && currentIndex().row() == row;
        draw.itemState = (RowSelected(row) ? ODS_SELECTED : 0) | (focusRow && hasFocus() ? ODS_FOCUS : 0);
        draw.hwndItem = HandleOfWidget(this);
        draw.rcItem = FromQRect(QRect(clientTopLeft, bounds.size()));
        draw.itemData = static_cast<DWORD_PTR>(m_model->rows[static_cast<size_t>(row)].param);
        QPointer<const ListView> alive(this);
        {
            WindowDrawTarget target;
            target.picture = picture;
            target.offset = clientTopLeft;
            // The inner block ends the DC before the picture is painted, so what the owner drew is
            // complete by then.
            std::unique_ptr<CDC> dc = OpenWindowDC(target);
            draw.hDC = dc.get();
            owner->DrawItem(&draw);
        }
        if (alive)
            painter->drawImage(bounds.topLeft(), *picture);
    }
    void ToggleCheck(int row)
    {
        UINT& state = m_model->rows[static_cast<size_t>(row)].state;
        UINT old = state;
        // A state image other than 2, including none, counts as unchecked, so the first click on a
        // new row gives 2. The mask keeps the other state bits as they are.
        bool checked = (state & LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2);
        state = (state & ~LVIS_STATEIMAGEMASK) | INDEXTOSTATEIMAGEMASK(checked ? 1 : 2);
        m_model->Changed(row, 0);
        NotifyItemChanged(row, state, old, LVIF_STATE);
    }
    void NotifyColumnClick(int section)
    {
        NMLISTVIEW notify;
        notify.hdr.code = LVN_COLUMNCLICK;
        notify.iItem = -1;
        notify.iSubItem = section;
        NotifyParent(this, notify.hdr);
    }
    void NotifySelection(const QItemSelection& rows, UINT newState, UINT oldState)
    {
        // The row numbers are collected before the first notification, so no model index is used
        // while handlers may be changing the list. The indexes cover the columns of a row one by
        // one, hence the test for column 0.
        std::vector<int> changed;
        for (const QModelIndex& index : rows.indexes())
            if (index.column() == 0)
                changed.push_back(index.row());
        for (int row : changed)
            NotifyItemChanged(row, newState, oldState, LVIF_STATE);
    }

    static constexpr size_t kMaxKeptTextWidths = 200000;
    std::thread m_measurer;
    std::atomic<bool> m_stopMeasuring{false};
    unsigned m_measureRequest = 0;
    std::vector<int> m_measuredWidths;  // the worker's widths, while its done call runs
    DWORD m_style;
    // 0 until the height has been settled; mutable because it is fetched while the view is
    // measured through a const call.
    mutable int m_ownerRowHeight = 0;
    int m_pictureRowHeight = 0;
    ListModel* m_model;
    // The two answers belong to one paint event: m_paintAnswer is for the whole list,
    // m_itemAnswers for the rows met so far.
    LRESULT m_paintAnswer = 0;
    std::map<int, LRESULT> m_itemAnswers;
    Qt::MouseButton m_pressed = Qt::NoButton;
};

ListDelegate::ListDelegate(ListView* view) : QStyledItemDelegate(view), m_view(view) {}

QSize ListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The toolkit's own height comes first, as the proposal to the owner or as the lower limit for
    // the pictures: a text height of 15 and pictures of 17 give 17.
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (m_view->OwnerDrawn())
        size.setHeight(m_view->OwnerRowHeight(size.height()));
    else
        size.setHeight(std::max(size.height(), m_view->PictureRowHeight()));
    return size;
}

void ListHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (!PaintOwnerDrawn(painter, rect, logicalIndex))
        QHeaderView::paintSection(painter, rect, logicalIndex);
}

bool ListHeader::PaintOwnerDrawn(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    ListView* list = AsList(parentWidget());
    HWND hwnd = HandleOfWidget(this);
    // Owner drawing needs both a window handle on the header and HDF_OWNERDRAW on the column;
    // otherwise the toolkit paints the section.
    if (list == nullptr || hwnd == NULL_HWND || rect.isEmpty() || logicalIndex < 0 ||
        static_cast<size_t>(logicalIndex) >= list->Model()->columns.size() ||
        (list->Model()->columns[static_cast<size_t>(logicalIndex)].format & HDF_OWNERDRAW) == 0)
        return false;
    auto picture = std::make_shared<QImage>(rect.size(), QImage::Format_RGB32);
    picture->fill(ToQColor(GetSysColor(COLOR_BTNFACE)));
    {
        // The item's frame as the toolkit draws it; the owner draws its face.
        QStyleOptionHeader option;
        initStyleOptionForIndex(&option, logicalIndex);
        option.rect = QRect(QPoint(0, 0), rect.size());
        QPainter framePainter(picture.get());
        style()->drawControl(QStyle::CE_HeaderSection, &option, &framePainter, this);
    }
    DRAWITEMSTRUCT draw;
    draw.CtlType = ODT_HEADER;
    draw.itemID = static_cast<UINT>(logicalIndex);
    draw.itemAction = ODA_DRAWENTIRE;
    draw.hwndItem = hwnd;
    draw.rcItem = FromQRect(rect);
    LRESULT answer = 0;
    QPointer<const ListHeader> alive(this);
    {
        WindowDrawTarget target;
        target.picture = picture;
        target.offset = rect.topLeft();
        std::unique_ptr<CDC> dc = OpenWindowDC(target);
        draw.hDC = dc.get();
        // An answer of 0 means that nobody drew the item; the picture is then dropped and the
        // toolkit paints the section.
        answer = SendMessage(hwnd, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&draw));
    }
    if (!alive || answer == 0)
        return false;
    painter->drawImage(rect.topLeft(), *picture);
    return true;
}

void ListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QRect cell = option.rect;
    if (cell.isEmpty() || !m_view->Model()->ValidRow(index.row()))
        return;
    QPoint clientTopLeft = m_view->ToClient(cell.topLeft());
    // The cell is drawn into a picture of its own and copied to the view at the end. The
    // custom-draw handler thus gets its rectangle in client coordinates, while the painter works
    // in those of the viewport.
    auto picture = std::make_shared<QImage>(cell.size(), QImage::Format_RGB32);
    picture->fill(ToQColor(GetSysColor(COLOR_WINDOW)));
    RECT rect = FromQRect(QRect(clientTopLeft, cell.size()));
    int row = index.row();
    bool selected = m_view->RowSelected(row);
    bool focused = m_view->hasFocus();
    UINT itemState = (selected ? CDIS_SELECTED : 0) | (m_view->currentIndex().row() == row ? CDIS_FOCUS : 0);
    COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
    COLORREF background = GetSysColor(COLOR_WINDOW);
    {
        WindowDrawTarget target;
        target.picture = picture;
        target.widget = m_view;  // the cell's texts in the list's own font, the one its column widths are measured in
        target.offset = clientTopLeft;
        std::unique_ptr<CDC> dc = OpenWindowDC(target);
        QPointer<ListView> alive(m_view);
        bool drawn = m_view->CustomDrawCell(dc.get(), row, index.column(), rect, itemState, text, background);
        if (!drawn && alive) {
            // A selected row in a list without the focus shows only with LVS_SHOWSELALWAYS, and
            // then in the button face colour. These colours replace the ones a custom-draw handler
            // set.
            bool highlight = selected && (focused || (m_view->Style() & LVS_SHOWSELALWAYS));
            if (highlight) {
                text = focused ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetSysColor(COLOR_WINDOWTEXT);
                background = focused ? GetSysColor(COLOR_HIGHLIGHT) : GetSysColor(COLOR_BTNFACE);
            }
            m_view->DefaultDrawCell(dc.get(), row, index.column(), rect, text, background);
        }
        if (!alive)
            return;
    }
    painter->drawImage(cell.topLeft(), *picture);
}

QWidget* ListDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* editor = new QLineEdit(parent);
    editor->setFrame(true);
    return editor;
}

void ListDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const
{
    auto* line = static_cast<QLineEdit*>(editor);
    std::string text = FromQString(line->text());
    NMLVDISPINFO info;
    info.hdr.code = LVN_ENDLABELEDIT;
    info.item.mask = LVIF_TEXT;
    info.item.iItem = index.row();
    info.item.pszText = text.data();
    info.item.cchTextMax = static_cast<int>(text.size());
    QPointer<ListView> alive(m_view);
    // The parent gets the buffer itself and decides: the text reaches the model only on a nonzero
    // answer, and only if the view and the row are still there. It goes into the first column,
    // whatever the column of index.
    if (NotifyParent(m_view, info.hdr) != 0 && alive && m_view->Model()->ValidRow(index.row()))
        m_view->Model()->SetText(index.row(), 0, text);
}

ListView* AsList(QWidget* widget)
{
    // Asked on every call of the list's operations: the exact type is compared first, which costs far less than
    // the cast's search of the class hierarchy.
    if (widget != nullptr && typeid(*widget) == typeid(ListView))
        return static_cast<ListView*>(widget);
    return dynamic_cast<ListView*>(widget);
}

// The header widget is a direct child of its list, so its parent gives the list; a header of
// another view fails the cast and gives null.
ListView* ListOfHeader(QWidget* widget)
{
    auto* header = qobject_cast<QHeaderView*>(widget);
    return header ? AsList(header->parentWidget()) : nullptr;
}

int ToInt(size_t value)
{
    return static_cast<int>(value);
}

}  // namespace

// --- CHeaderCtrl -------------------------------------------------------------------------------------

int CHeaderCtrl::GetItemCount() const
{
    ListView* list = ListOfHeader(GetWidget());
    return list ? ToInt(list->Model()->columns.size()) : -1;
}

BOOL CHeaderCtrl::GetItem(int index, HDITEM* item) const
{
    ListView* list = ListOfHeader(GetWidget());
    if (list == nullptr || item == nullptr || index < 0 || index >= GetItemCount())
        return FALSE;
    const ListColumn& column = list->Model()->columns[static_cast<size_t>(index)];
    // The width comes from the section, since the user may have dragged it after the column was
    // made.
    if (item->mask & HDI_WIDTH)
        item->cxy = list->header()->sectionSize(index);
    if ((item->mask & HDI_TEXT) && item->pszText != nullptr && item->cchTextMax > 0) {
        // Leaves room for the closing zero: a cchTextMax of 3 copies at most 2 bytes.
        size_t length = std::min(column.text.size(), static_cast<size_t>(item->cchTextMax - 1));
        std::memcpy(item->pszText, column.text.data(), length);
        item->pszText[length] = '\0';
    }
    if (item->mask & HDI_FORMAT)
        item->fmt = column.format;
    if (item->mask & HDI_IMAGE)
        item->iImage = column.image;
    if (item->mask & HDI_BITMAP)
        item->hbm = column.bitmap;
    if (item->mask & HDI_LPARAM)
        item->lParam = column.param;
    if (item->mask & HDI_ORDER)
        item->iOrder = list->header()->visualIndex(index);
    return TRUE;
}

BOOL CHeaderCtrl::SetItem(int index, HDITEM* item)
{
    ListView* list = ListOfHeader(GetWidget());
    if (list == nullptr || item == nullptr || index < 0 || index >= GetItemCount())
        return FALSE;
    ListColumn& column = list->Model()->columns[static_cast<size_t>(index)];
    // The mask names the fields to change; the others keep their values. A null text with HDI_TEXT
    // empties the title.
    if (item->mask & HDI_TEXT)
        column.text = item->pszText ? item->pszText : "";
    if (item->mask & HDI_FORMAT)
        column.format = item->fmt;
    if (item->mask & HDI_IMAGE)
        column.image = item->iImage;
    if (item->mask & HDI_BITMAP)
        column.bitmap = item->hbm;
    if (item->mask & HDI_LPARAM)
        column.param = item->lParam;
    if (item->mask & HDI_WIDTH)
        list->header()->resizeSection(index, std::max(0, item->cxy));
    // The column was written directly, without a signal, so the header has to be told.
    list->Model()->ColumnsChanged();
    list->header()->viewport()->update();
    return TRUE;
}

int CHeaderCtrl::InsertItem(int index, HDITEM* item)
{
    ListView* list = ListOfHeader(GetWidget());
    if (list == nullptr || item == nullptr)
        return -1;
    // A header item is a list column here, so the list inserts it and shifts the row texts with
    // it; SetItem then adds what this LVCOLUMN does not carry, such as the param and the bitmap.
    LVCOLUMN column;
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = (item->mask & HDI_TEXT) ? item->pszText : nullptr;
    column.cx = (item->mask & HDI_WIDTH) ? item->cxy : 60;
    auto* owner = dynamic_cast<CListCtrl*>(CWnd::FromHandle(HandleOfWidget(list)));
    int at = owner ? owner->InsertColumn(index, &column) : -1;
    if (at >= 0)
        SetItem(at, item);
    return at;
}

BOOL CHeaderCtrl::DeleteItem(int index)
{
    ListView* list = ListOfHeader(GetWidget());
    auto* owner = list ? dynamic_cast<CListCtrl*>(CWnd::FromHandle(HandleOfWidget(list))) : nullptr;
    return owner ? owner->DeleteColumn(index) : FALSE;
}

BOOL CHeaderCtrl::GetItemRect(int index, RECT* rect) const
{
    ListView* list = ListOfHeader(GetWidget());
    if (list == nullptr || rect == nullptr || index < 0 || index >= GetItemCount())
        return FALSE;
    // sectionPosition counts from the start of the first section, so the rectangle does not move
    // with horizontal scrolling.
    QHeaderView* header = list->header();
    *rect = FromQRect(QRect(header->sectionPosition(index), 0, header->sectionSize(index), header->height()));
    return TRUE;
}

int CHeaderCtrl::OrderToIndex(int order) const
{
    ListView* list = ListOfHeader(GetWidget());
    return list ? list->header()->logicalIndex(order) : -1;
}

BOOL CHeaderCtrl::GetOrderArray(int* order, int count) const
{
    // The array must have room for exactly the present number of columns; order[i] receives the
    // column shown at place i.
    if (order == nullptr || count != GetItemCount())
        return FALSE;
    for (int i = 0; i < count; ++i)
        order[i] = OrderToIndex(i);
    return TRUE;
}

CImageList* CHeaderCtrl::SetImageList(CImageList* imageList)
{
    ListView* list = ListOfHeader(GetWidget());
    if (list == nullptr)
        return nullptr;
    CImageList* previous = std::exchange(list->Model()->headerImages, imageList);
    list->Model()->ColumnsChanged();
    return previous;
}

CImageList* CHeaderCtrl::GetImageList() const
{
    ListView* list = ListOfHeader(GetWidget());
    return list ? list->Model()->headerImages : nullptr;
}

// --- CListCtrl ---------------------------------------------------------------------------------------

CListCtrl::CListCtrl() = default;
CListCtrl::~CListCtrl() = default;

// Left empty, so an owner-drawn row shows just the window colour that OwnerDrawRow filled in.
void CListCtrl::DrawItem(LPDRAWITEMSTRUCT) {}

void CListCtrl::MeasureItem(LPMEASUREITEMSTRUCT) {}

BOOL CListCtrl::ModifyStyle(DWORD remove, DWORD add, UINT)
{
    ListView* list = AsList(GetWidget());
    if (list == nullptr)
        return FALSE;
    // A bit in both remove and add ends up set, since add is applied last. When nothing changes,
    // the answer is FALSE and the rows are not laid out again.
    DWORD style = (list->Style() & ~remove) | add;
    if (style == list->Style())
        return FALSE;
    list->SetStyle(style);
    SetWidgetStyle(list, (WidgetStyle(list) & ~remove) | add);
    return TRUE;
}

QWidget* CListCtrl::CreateControlWidget(QWidget* parent, DWORD style, const std::string&)
{
    auto* widget = new ListView(parent, style);
    SetWidgetStyle(widget, style);
    return widget;
}

DWORD CListCtrl::GetExtendedStyle() const
{
    ListView* list = AsList(GetWidget());
    return list ? list->exStyle : 0;
}

DWORD CListCtrl::SetExtendedStyle(DWORD exStyle)
{
    ListView* list = AsList(GetWidget());
    if (list == nullptr)
        return 0;
    // Replaces the whole extended style, not single bits; a caller that wants to add one must pass
    // the old bits too.
    DWORD previous = std::exchange(list->exStyle, exStyle);
    list->RelayoutRows();
    return previous;
}

COLORREF CListCtrl::GetBkColor() const
{
    return GetSysColor(COLOR_WINDOW);
}

COLORREF CListCtrl::GetTextColor() const
{
    return GetSysColor(COLOR_WINDOWTEXT);
}

int CListCtrl::InsertColumn(int column, const LVCOLUMN* description)
{
    ListView* list = AsList(GetWidget());
    if (list == nullptr || description == nullptr || column < 0)
        return -1;
    ListModel* model = list->Model();
    // Positions past the end append: column 9 in a list of 3 becomes 3, and that is what is
    // returned.
    column = std::min(column, ToInt(model->columns.size()));
    ListColumn entry;
    if (description->mask & LVCF_TEXT)
        entry.text = description->pszText ? description->pszText : "";
    if (description->mask & LVCF_FMT)
        entry.format = HeaderFormatOfList(description->fmt);
    if ((description->mask & LVCF_WIDTH) && description->cx >= 0)
        entry.width = description->cx;
    int width = entry.width;
    model->InsertColumnWith(column, [&]() {
        model->columns.insert(model->columns.begin() + column, entry);
        for (ListRow& row : model->rows) {
            // A row holds texts up to the last one set. A shorter row has nothing at or after the
            // new column, so it needs no gap; a longer one gets an empty entry, or its later texts
            // would show one column too far left.
            if (row.texts.size() > static_cast<size_t>(column))
                row.texts.insert(row.texts.begin() + column, std::string());
            if (row.images.size() > static_cast<size_t>(column))
                row.images.insert(row.images.begin() + column, -1);
        }
    });
    // The header has a section for the column only after the insertion is complete, so the width
    // is set last.
    list->header()->resizeSection(column, width);
    return column;
}

int CListCtrl::InsertColumn(int column, const char* heading, int format, int width, int subItem)
{
    LVCOLUMN description;
    description.mask = LVCF_TEXT | LVCF_FMT | (width >= 0 ? LVCF_WIDTH : 0) | (subItem >= 0 ? LVCF_SUBITEM : 0);
    description.pszText = const_cast<char*>(heading ? heading : "");
    description.fmt = format;
    description.cx = width;
    description.iSubItem = subItem;
    return InsertColumn(column, &description);
}

BOOL CListCtrl::DeleteColumn(int column)
{
    ListView* list = AsList(GetWidget());
    if (list == nullptr || column < 0 || column >= ToInt(list->Model()->columns.size()))
        return FALSE;
    ListModel* model = list->Model();
    // A row loses its entry along with the column, which moves the later ones one to the left;
    // rows that end before it are left alone.
    model->RemoveColumnWith(column, [&]() {
        model->columns.erase(model->columns.begin() + column);
        for (ListRow& row : model->rows) {
            if (row.texts.size() > static_cast<size_t>(column))
                row.texts.erase(row.texts.begin() + column);
            if (row.images.size() > static_cast<size_t>(column))
                row.images.erase(row.images.begin() + column);
        }
    });
    return TRUE;
}

BOOL CListCtrl::GetColumn(int column, LVCOLUMN* description) const
{
    ListView* list = AsList(GetWidget());
    if (list == nullptr || description == nullptr || column < 0 || column >= ToInt(list->Model()->columns.size()))
        return FALSE;
    const ListColumn& entry = list->Model()->columns[static_cast<size_t>(column)];
    if (description->mask & LVCF_WIDTH)
        description->cx = list->header()->sectionSize(column);
    if (description->mask & LVCF_FMT) {
        int justify = entry.format & HDF_JUSTIFYMASK;
        description->fmt = justify == HDF_RIGHT ? LVCFMT_RIGHT : justify == HDF_CENTER ? LVCFMT_CENTER : LVCFMT_LEFT;
    }
    if ((description->mask & LVCF_TEXT) && description->pszText != nullptr && description->cchTextMax > 0) {
        size_t length = std::min(entry.text.size(), static_cast<size_t>(description->cchTextMax - 1));
        std::memcpy(description->pszText, entry.text.data(), length);
        description->pszText[length] = '\0';
    }
    if (description->mask & LVCF_SUBITEM)
        description->iSubItem = column;
    return TRUE;
}

int CListCtrl::GetColumnWidth(int column) const
{
    ListView* list = AsList(GetWidget());
    if (list == nullptr || column < 0 || column >= ToInt(list->Model()->columns.size()))
        return 0;
    return list->header()->sectionSize(column);
}

BOOL CListCtrl::SetColumnWidth(int column, int width)
{
    ListView* list = AsList(GetWidget());
    if (list == nullptr || column < 0 || column >= ToInt(list->Model()->columns.size()))
        return FALSE;
    // The two autosize codes are negative, so they are replaced by measured widths before the test
    // for negative values refuses the rest.
    if (width == LVSCW_AUTOSIZE)
        width = list->ContentWidth(column);
    else if (width == LVSCW_AUTOSIZE_USEHEADER)
        width = std::max(list->ContentWidth(column), list->TitleWidth(column));
    if (width < 0)
        return FALSE;
    list->header()->resizeSection(column, width);
    return TRUE;
}

BOOL CListCtrl::MeasureTextsInBackground(size_t least, std::function<void()> done)
{
    ListView* list = AsList(GetWidget());
    return list != nullptr && list->MeasureTextsInBackground(least, std::move(done)) ? TRUE : FALSE;
}

CHeaderCtrl* CListCtrl::GetHeaderCtrl()
{
    ListView* list = AsList(GetWidget());
    if (list == nullptr || (list->Style() & LVS_NOCOLUMNHEADER))
        return nullptr;
    QHeaderView* header = list->header();
    // The wrapper made by an earlier call is reused as long as it still belongs to this header
    // widget.
    if (m_header && m_header->GetWidget() == header)
        return m_header.get();
    // A header another object took over (a subclassing header class) stays with that object.
    if (HWND existing = HandleOfWidget(header); existing != NULL_HWND) {
        if (auto* owner = dynamic_cast<CHeaderCtrl*>(CWnd::FromHandle(existing)))
            return owner;
    }
    m_header = std::make_unique<CHeaderCtrl>();
    if (!m_header->AttachWidget(header)) {
        m_header.reset();
        return nullptr;
    }
    return m_header.get();
}

int CListCtrl::GetItemCount() const
{
    ListView* list = AsList(GetWidget());
    return list ? ToInt(list->Model()->rows.size()) : 0;
}

int CListCtrl::InsertItem(const LVITEM* item)
{
    ListView* list = AsList(GetWidget());
    // Only the first column can make a row; texts for other columns are set afterwards. An index
    // past the end appends.
    if (list == nullptr || item == nullptr || item->iItem < 0 || item->iSubItem != 0)
        return -1;
    ListModel* model = list->Model();
    int at = std::min(item->iItem, ToInt(model->rows.size()));
    ListRow row;
    // Room for a text in every column, so that the texts set after the insertion find it.
    row.texts.reserve(std::max<size_t>(1, model->columns.size()));
    row.texts.push_back((item->mask & LVIF_TEXT) && item->pszText ? item->pszText : "");
    row.images.push_back((item->mask & LVIF_IMAGE) ? item->iImage : 0);
    if (item->mask & LVIF_PARAM)
        row.param = item->lParam;
    // Selection and focus bits are left out of row.state, because the selection model keeps them
    // and GetItemState adds them from there.
    if (item->mask & LVIF_STATE)
        row.state = item->state & item->stateMask & ~(LVIS_SELECTED | LVIS_FOCUSED);
    // Gives a new row the unchecked box unless the caller chose a state image.
    if (list->Checkboxes() && (row.state & LVIS_STATEIMAGEMASK) == 0)
        row.state |= INDEXTOSTATEIMAGEMASK(1);
    model->InsertRow(at, std::move(row));
    // The selection model can point at the row only once it is in the model, so these bits come
    // after the insertion.
    if ((item->mask & LVIF_STATE) && (item->stateMask & (LVIS_SELECTED | LVIS_FOCUSED)))
        SetItemState(at, item->state, item->stateMask & (LVIS_SELECTED | LVIS_FOCUSED));
    return at;
}

int CListCtrl::InsertItem(int index, const char* text)
{
    return InsertItem(LVIF_TEXT, index, text, 0, 0, 0, 0);
}

int CListCtrl::InsertItem(int index, const char* text, int image)
{
    return InsertItem(LVIF_TEXT | LVIF_IMAGE, index, text, 0, 0, image, 0);
}

int CListCtrl::InsertItem(UINT mask, int index, const char* text, UINT state, UINT stateMask, int image, LPARAM param)
{
    LVITEM item;
    item.mask = mask;
    item.iItem = index;
    item.pszText = const_cast<char*>(text ? text : "");
    item.state = state;
    item.stateMask = stateMask;
    item.iImage = image;
    item.lParam = param;
    return InsertItem(&item);
}

BOOL CListCtrl::InsertItems(const std::vector<int>& before, std::vector<ListItemRow> rows)
{
    ListView* list = AsList(GetWidget());
    if (list == nullptr || before.size() != rows.size())
        return FALSE;
    ListModel* model = list->Model();
    const int count = ToInt(model->rows.size());
    // before[i] is a row number from before the call, and the numbers must not fall: with 3 rows,
    // {0, 2, 2} is accepted and {2, 0} is refused. The check runs first, so a refused call changes
    // nothing.
    for (size_t i = 0; i < before.size(); ++i)
        if (before[i] < 0 || before[i] > count || (i > 0 && before[i] < before[i - 1]))
            return FALSE;
    if (rows.empty())
        return TRUE;
    const size_t columns = std::max<size_t>(1, model->columns.size());
    const bool checkboxes = list->Checkboxes();
    // The model's row for a row handed in; made where it goes, so that a big block is not held twice.
    const auto made = [columns, checkboxes](ListItemRow& given) {
        ListRow row;
        row.texts = std::move(given.texts);
        if (row.texts.empty())
            row.texts.emplace_back();
        // Texts beyond the last column are cut off; a row given without texts still gets an empty
        // one for the first column.
        if (row.texts.size() > columns)
            row.texts.resize(columns);
        row.param = given.param;
        if (checkboxes)
            row.state |= INDEXTOSTATEIMAGEMASK(1);
        return row;
    };
    // One block goes in as the model's row insertion; blocks at several places in one pass over the rows, with
    // the selection and the focus carried to the rows' new places.
    if (before.front() == before.back()) {
        std::vector<ListRow> block;
        block.reserve(rows.size());
        for (ListItemRow& given : rows)
            block.push_back(made(given));
        model->InsertRows(before.front(), std::move(block));
        return TRUE;
    }
    std::vector<int> selected;
    for (int row = 0; row < count; ++row)
        if (list->RowSelected(row))
            selected.push_back(row);
    const int current = list->currentIndex().isValid() ? list->currentIndex().row() : -1;
    std::vector<int> newPlace(static_cast<size_t>(count));
    // Blocks the notifications of the rebuild below, since the same rows stay selected as far as
    // the parent is concerned. The view misses these signals too, which is why its viewport is
    // updated at the end.
    QSignalBlocker blocker(list->selectionModel());
    model->Layout([&]() {
        ListRows merged;
        size_t next = 0;
        // Runs one step past the last row so that rows meant for the end are taken too. With 3
        // rows and before {0, 2, 2} the result is new, old 0, old 1, new, new, old 2, and newPlace
        // is 1, 2, 5.
        for (int row = 0; row <= count; ++row) {
            for (; next < rows.size() && before[next] == row; ++next)
                merged.push_back(made(rows[next]));
            if (row < count) {
                newPlace[static_cast<size_t>(row)] = static_cast<int>(merged.size());
                merged.push_back(std::move(model->rows[static_cast<size_t>(row)]));
            }
        }
        model->rows = std::move(merged);
    });
    // The selection still holds the old row numbers, so it is emptied and filled again through
    // newPlace.
    list->selectionModel()->clear();
    for (int row : selected)
        list->selectionModel()->select(model->index(newPlace[static_cast<size_t>(row)], 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    if (current >= 0)
        list->selectionModel()->setCurrentIndex(model->index(newPlace[static_cast<size_t>(current)], 0),
                                                QItemSelectionModel::NoUpdate);
    list->viewport()->update();
    return TRUE;
}

BOOL CListCtrl::DeleteItem(int index)
{
    ListView* list = AsList(GetWidget());
    if (list == nullptr || !list->Model()->ValidRow(index))
        return FALSE;
    list->Model()->RemoveRow(index);
    return TRUE;
}

BOOL CListCtrl::DeleteItems(int first, int count)
{
    ListView* list = AsList(GetWidget());
    // Written as a subtraction so that first + count cannot overflow: with 10 rows and count 3,
    // first may be at most 7. A count of 0 succeeds without a change.
    if (list == nullptr || count < 0 || first < 0 || first > ToInt(list->Model()->rows.size()) - count)
        return FALSE;
    if (count > 0)
        list->Model()->RemoveRows(first, count);
    return TRUE;
}

BOOL CListCtrl::DeleteAllItems()
{
    ListView* list = AsList(GetWidget());
    if (list == nullptr)
        return FALSE;
    ListModel* model = list->Model();
    model->Reset([model]() { model->rows.clear(); });
    return TRUE;
}

BOOL CListCtrl::GetItem(LVITEM* item) const
{
    ListView* list = AsList(GetWidget());
    if (list == nullptr || item == nullptr || !list->Model()->ValidRow(item->iItem) || item->iSubItem < 0)
        return FALSE;
    ListModel* model = list->Model();
    const ListRow& row = model->rows[static_cast<size_t>(item->iItem)];
    if ((item->mask & LVIF_TEXT) && item->pszText != nullptr && item->cchTextMax > 0) {
        const std::string& text = model->Text(item->iItem, item->iSubItem);
        size_t length = std::min(text.size(), static_cast<size_t>(item->cchTextMax - 1));
        std::memcpy(item->pszText, text.data(), length);
        item->pszText[length] = '\0';
    }
    if (item->mask & LVIF_IMAGE)
        item->iImage = model->Image(item->iItem, item->iSubItem);
    if (item->mask & LVIF_PARAM)
        item->lParam = row.param;
    if (item->mask & LVIF_STATE)
        item->state = GetItemState(item->iItem, item->stateMask);
    return TRUE;
}

BOOL CListCtrl::SetItem(const LVITEM* item)
{
    ListView* list = AsList(GetWidget());
    if (list == nullptr || item == nullptr || !list->Model()->ValidRow(item->iItem) || item->iSubItem < 0)
        return FALSE;
    ListModel* model = list->Model();
    // The first column is accepted even in a list without columns, as InsertItem also stores a
    // text there.
    if (item->iSubItem > 0 && item->iSubItem >= ToInt(model->columns.size()))
        return FALSE;
    if (item->mask & LVIF_TEXT)
        model->SetText(item->iItem, item->iSubItem, item->pszText ? item->pszText : "");
    if (item->mask & LVIF_IMAGE)
        model->SetImage(item->iItem, item->iSubItem, item->iImage);
    if (item->mask & LVIF_PARAM) {
        // Writing param emits no signal; the count is raised by hand so that ContentVersion shows
        // the change.
        model->rows[static_cast<size_t>(item->iItem)].param = item->lParam;
        ++model->contentVersion;
    }
    if (item->mask & LVIF_STATE)
        SetItemState(item->iItem, item->state, item->stateMask);
    return TRUE;
}

BOOL CListCtrl::SetItemText(int index, int subItem, const char* text)
{
    ListView* list = AsList(GetWidget());
    if (list == nullptr || !list->Model()->ValidRow(index) || subItem < 0)
        return FALSE;
    if (subItem > 0 && subItem >= ToInt(list->Model()->columns.size()))
        return FALSE;
    list->Model()->SetText(index, subItem, text ? text : "");
    return TRUE;
}

std::string CListCtrl::GetItemText(int index, int subItem) const
{
    ListView* list = AsList(GetWidget());
    return list ? list->Model()->Text(index, subItem) : std::string();
}

int CListCtrl::GetItemText(int index, int subItem, char* buffer, int length) const
{
    if (buffer == nullptr || length <= 0)
        return 0;
    std::string text = GetItemText(index, subItem);
    size_t copied = std::min(text.size(), static_cast<size_t>(length - 1));
    std::memcpy(buffer, text.data(), copied);
    buffer[copied] = '\0';
    return static_cast<int>(copied);
}

DWORD_PTR CListCtrl::GetItemData(int index) const
{
    ListView* list = AsList(GetWidget());
    if (list == nullptr || !list->Model()->ValidRow(index))
        return 0;
    return static_cast<DWORD_PTR>(list->Model()->rows[static_cast<size_t>(index)].param);
}

BOOL CListCtrl::SetItemData(int index, DWORD_PTR data)
{
    ListView* list = AsList(GetWidget());
    if (list == nullptr || !list->Model()->ValidRow(index))
        return FALSE;
    list->Model()->rows[static_cast<size_t>(index)].param = static_cast<LPARAM>(data);
    ++list->Model()->contentVersion;
    return TRUE;
}

unsigned CListCtrl::ContentVersion() const
{
    ListView* list = AsList(GetWidget());
    return list ? list->Model()->contentVersion : 0;
}

UINT CListCtrl::GetItemState(int index, UINT mask) const
{
    ListView* list = AsList(GetWidget());
    if (list == nullptr || !list->Model()->ValidRow(index))
        return 0;
    UINT state = list->Model()->rows[static_cast<size_t>(index)].state;
    // The selection model is asked only for the bits wanted: its look-up grows with the selected rows.
    if ((mask & LVIS_SELECTED) && list->RowSelected(index))
        state |= LVIS_SELECTED;
    if ((mask & LVIS_FOCUSED) && list->currentIndex().isValid() && list->currentIndex().row() == index)
        state |= LVIS_FOCUSED;
    return state & mask;
}

BOOL CListCtrl::SetItemState(int index, UINT state, UINT mask)
{
    ListView* list = AsList(GetWidget());
    if (list == nullptr)
        return FALSE;
    ListModel* model = list->Model();
    if (index == -1) {
        BOOL all = TRUE;
        // The call stands before &&, so a failing row does not keep the later rows from being set.
        for (int row = 0; row < ToInt(model->rows.size()); ++row)
            all = SetItemState(row, state, mask) && all;
        return all;
    }
    if (!model->ValidRow(index))
        return FALSE;
    ListRow& row = model->rows[static_cast<size_t>(index)];
    UINT kept = mask & ~(LVIS_SELECTED | LVIS_FOCUSED);
    if (kept != 0) {
        UINT old = row.state;
        row.state = (row.state & ~kept) | (state & kept);
        // Announced only on a real change. Selection changes are not announced here, as the view's
        // selectionChanged connection does that.
        if (old != row.state) {
            model->RowChanged(index);
            list->NotifyItemChanged(index, row.state, old, LVIF_STATE);
        }
    }
    QModelIndex at = model->index(index, 0);
    QItemSelectionModel* selection = list->selectionModel();
    bool focused = list->currentIndex().isValid() && list->currentIndex().row() == index;
    // Acts only when the focus differs from what is asked. Clearing it sets an invalid current
    // index; NoUpdate leaves the selection alone in both cases.
    if ((mask & LVIS_FOCUSED) && focused != ((state & LVIS_FOCUSED) != 0)) {
        if (state & LVIS_FOCUSED)
            selection->setCurrentIndex(at, QItemSelectionModel::NoUpdate);
        else
            selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    }
    if ((mask & LVIS_SELECTED) && list->RowSelected(index) != ((state & LVIS_SELECTED) != 0)) {
        auto command = (state & LVIS_SELECTED) ? QItemSelectionModel::Select : QItemSelectionModel::Deselect;
        // A select from code is not held to the view's mode, so in a single-selection list the old
        // row has to be cleared in the same step.
        if ((state & LVIS_SELECTED) && list->selectionMode() == QAbstractItemView::SingleSelection)
            command = QItemSelectionModel::ClearAndSelect;
        selection->select(at, command | QItemSelectionModel::Rows);
    }
    return TRUE;
}

BOOL CListCtrl::SetItemStates(const std::vector<std::pair<int, UINT>>& states, UINT mask)
{
    ListView* list = AsList(GetWidget());
    if (list == nullptr)
        return FALSE;
    // State images and the other bits stored in the row are not handled here; they are masked away
    // without an error.
    mask &= LVIS_SELECTED | LVIS_FOCUSED;
    BOOL all = TRUE;
    // In single selection the order of the wishes matters, as each select clears the one before,
    // so they are applied one by one.
    if (list->selectionMode() == QAbstractItemView::SingleSelection) {
        for (const auto& [index, state] : states)
            all = SetItemState(index, state, mask) && all;
        return all;
    }
    ListModel* model = list->Model();
    const int count = ToInt(model->rows.size());
    // The last wish of each row, and where the focus ends.
    std::vector<signed char> wanted(static_cast<size_t>(count), -1);
    int focus = list->currentIndex().isValid() ? list->currentIndex().row() : -1;
    const int focusBefore = focus;
    // A later pair for a row overrides an earlier one. Taking the focus from a row counts only if
    // that row holds it at this point.
    for (const auto& [index, state] : states) {
        if (!model->ValidRow(index)) {
            all = FALSE;
            continue;
        }
        if (mask & LVIS_FOCUSED) {
            if (state & LVIS_FOCUSED)
                focus = index;
            else if (focus == index)
                focus = -1;
        }
        if (mask & LVIS_SELECTED)
            wanted[static_cast<size_t>(index)] = (state & LVIS_SELECTED) ? 1 : 0;
    }
    // Moves the focus once, to where the pairs leave it, rather than through the rows in between.
    if (focus != focusBefore)
        list->selectionModel()->setCurrentIndex(focus >= 0 ? model->index(focus, 0) : QModelIndex(),
                                                QItemSelectionModel::NoUpdate);
    // Runs of neighbouring rows become one range each.
    const int lastColumn = std::max(0, model->columnCount() - 1);
    QItemSelection select;
    QItemSelection deselect;
    // Wishes of -1, 1, 1, 1, 0 give the select range 1 to 3 and the deselect range 4; the -1 row
    // is in neither. The selection model thus works on a few blocks rather than single rows, and
    // each of the two lists is sent as one change.
    for (int row = 0; row < count;) {
        const signed char wish = wanted[static_cast<size_t>(row)];
        int end = row + 1;
        while (end < count && wanted[static_cast<size_t>(end)] == wish)
            ++end;
        if (wish >= 0)
            (wish == 1 ? select : deselect)
                .append(QItemSelectionRange(model->index(row, 0), model->index(end - 1, lastColumn)));
        row = end;
    }
    if (!deselect.isEmpty())
        list->selectionModel()->select(deselect, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    if (!select.isEmpty())
        list->selectionModel()->select(select, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    return all;
}

BOOL CListCtrl::GetCheck(int index) const
{
    return GetItemState(index, LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2);
}

BOOL CListCtrl::SetCheck(int index, BOOL check)
{
    return SetItemState(index, INDEXTOSTATEIMAGEMASK(check ? 2 : 1), LVIS_STATEIMAGEMASK);
}

int CListCtrl::GetNextItem(int start, int flags) const
{
    int count = GetItemCount();
    // The search begins after start, so -1 looks at the whole list, and passing the last answer
    // back walks through the matches. Flags other than the two below are ignored; with neither of
    // them, the next row matches.
    for (int row = std::max(0, start + 1); row < count; ++row) {
        UINT state = GetItemState(row, LVIS_SELECTED | LVIS_FOCUSED);
        bool match = true;
        if ((flags & LVNI_SELECTED) && !(state & LVIS_SELECTED))
            match = false;
        if ((flags & LVNI_FOCUSED) && !(state & LVIS_FOCUSED))
            match = false;
        if (match)
            return row;
    }
    return -1;
}

int CListCtrl::GetSelectedCount() const
{
    ListView* list = AsList(GetWidget());
    return list ? ToInt(static_cast<size_t>(list->selectionModel()->selectedRows().size())) : 0;
}

int CListCtrl::GetTopIndex() const
{
    ListView* list = AsList(GetWidget());
    if (list == nullptr)
        return 0;
    // A point just inside the corner lies on the first row shown; an empty list gives no index and
    // so 0.
    QModelIndex top = list->indexAt(QPoint(1, 1));
    return top.isValid() ? top.row() : 0;
}

int CListCtrl::GetCountPerPage() const
{
    ListView* list = AsList(GetWidget());
    if (list == nullptr)
        return 0;
    // An empty list has no row to measure, so a height is estimated from the font. Dividing rounds
    // down to whole rows: 100 pixels at 17 each give 5.
    int rowHeight = list->sizeHintForRow(0);
    if (rowHeight <= 0)
        rowHeight = list->fontMetrics().height() + 4;
    return std::max(0, list->viewport()->height() / rowHeight);
}

BOOL CListCtrl::EnsureVisible(int index, BOOL)
{
    ListView* list = AsList(GetWidget());
    if (list == nullptr || !list->Model()->ValidRow(index))
        return FALSE;
    list->scrollTo(list->Model()->index(index, 0));
    return TRUE;
}

BOOL CListCtrl::RedrawItems(int first, int last)
{
    ListView* list = AsList(GetWidget());
    if (list == nullptr)
        return FALSE;
    // Ends at the first row that does not exist, so last may lie beyond the end.
    for (int row = std::max(0, first); row <= last && list->Model()->ValidRow(row); ++row)
        list->Model()->RowChanged(row);
    return TRUE;
}

BOOL CListCtrl::Scroll(CSize size)
{
    ListView* list = AsList(GetWidget());
    if (list == nullptr)
        return FALSE;
    list->horizontalScrollBar()->setValue(list->horizontalScrollBar()->value() + size.cx);
    // cy is turned from pixels into rows: 40 pixels at a row height of 17 scroll by 2, and less
    // than a row does not scroll at all. The lower limit of 1 guards the division when there is no
    // row to measure.
    int rowHeight = std::max(1, list->sizeHintForRow(0));
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->value() + size.cy / rowHeight);
    return TRUE;
}

BOOL CListCtrl::SortItems(PFNLVCOMPARE compare, DWORD_PTR sortData)
{
    ListView* list = AsList(GetWidget());
    if (list == nullptr || compare == nullptr)
        return FALSE;
    ListModel* model = list->Model();
    // Row numbers are sorted rather than rows, so the rows move once, in ReorderItems. The
    // callback gets the item data of two rows, not their numbers, and rows that compare equal keep
    // their order. It must order consistently, as std::stable_sort requires.
    std::vector<int> order(model->rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return compare(model->rows[static_cast<size_t>(a)].param, model->rows[static_cast<size_t>(b)].param,
                       static_cast<LPARAM>(sortData)) < 0;
    });
    return ReorderItems(order);
}

BOOL CListCtrl::ReorderItems(const std::vector<int>& order)
{
    ListView* list = AsList(GetWidget());
    if (list == nullptr)
        return FALSE;
    ListModel* model = list->Model();
    const size_t count = model->rows.size();
    if (order.size() != count)
        return FALSE;
    // Checks that order names each row exactly once; a repeated number would move a row twice and
    // lose another. As the sizes are equal, no repeats means that none is left out.
    std::vector<bool> taken(count);
    for (int from : order) {
        if (from < 0 || static_cast<size_t>(from) >= count || taken[static_cast<size_t>(from)])
            return FALSE;
        taken[static_cast<size_t>(from)] = true;
    }
    std::vector<bool> selected(count);
    int current = list->currentIndex().isValid() ? list->currentIndex().row() : -1;
    for (size_t i = 0; i < count; ++i)
        selected[i] = list->RowSelected(static_cast<int>(i));
    QSignalBlocker blocker(list->selectionModel());
    model->Layout([&]() {
        ListRows reordered;
        // order[i] is the old number of the row that goes to place i: {2, 0, 1} puts old row 2
        // first.
        for (int from : order)
            reordered.push_back(std::move(model->rows[static_cast<size_t>(from)]));
        model->rows = std::move(reordered);
    });
    list->selectionModel()->clear();
    for (size_t i = 0; i < count; ++i) {
        const size_t from = static_cast<size_t>(order[i]);
        QModelIndex at = model->index(static_cast<int>(i), 0);
        if (selected[from])
            list->selectionModel()->select(at, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        if (static_cast<int>(from) == current)
            list->selectionModel()->setCurrentIndex(at, QItemSelectionModel::NoUpdate);
    }
    list->viewport()->update();
    return TRUE;
}

BOOL CListCtrl::GetItemRect(int index, RECT* rect, UINT code) const
{
    ListView* list = AsList(GetWidget());
    if (list == nullptr || rect == nullptr || !list->Model()->ValidRow(index))
        return FALSE;
    QRect bounds = list->RowRect(index);
    if (!bounds.isValid())
        return FALSE;
    // Icon and label belong to the first column and are worked out there; other codes get the
    // whole row.
    if (code == LVIR_ICON || code == LVIR_LABEL)
        return GetSubItemRect(index, 0, static_cast<int>(code), *rect);
    *rect = FromQRect(QRect(list->ToClient(bounds.topLeft()), bounds.size()));
    return TRUE;
}

BOOL CListCtrl::GetSubItemRect(int index, int subItem, int area, RECT& rect) const
{
    ListView* list = AsList(GetWidget());
    if (list == nullptr || !list->Model()->ValidRow(index) || subItem < 0 ||
        subItem >= std::max(1, ToInt(list->Model()->columns.size())))
        return FALSE;
    // The first column's bounds are the whole row, as GetItemRect gives them. That method calls
    // back here only for icon and label, so the two do not loop.
    if (subItem == 0 && area == LVIR_BOUNDS)
        return GetItemRect(index, &rect, LVIR_BOUNDS);
    QRect cell = list->CellRect(index, subItem);
    if (!cell.isValid())
        return FALSE;
    // Follows DefaultDrawCell's order. With check boxes and a 16-pixel image in a cell at 0, the
    // icon spans 16 to 31 and the label starts at 32. Without an image the icon rectangle has
    // width 0.
    int iconLeft = cell.left() + (subItem == 0 && list->Checkboxes() ? kCheckBoxWidth : 0);
    int iconWidth = list->ImageWidth(index, subItem);
    if (area == LVIR_ICON)
        cell = QRect(iconLeft, cell.top(), iconWidth, cell.height());
    else if (area == LVIR_LABEL)
        cell.setLeft(iconLeft + iconWidth);
    rect = FromQRect(QRect(list->ToClient(cell.topLeft()), cell.size()));
    return TRUE;
}

int CListCtrl::HitTest(POINT point, UINT* flags) const
{
    LVHITTESTINFO info;
    info.pt = point;
    int item = HitTest(&info);
    if (flags != nullptr)
        *flags = info.flags;
    return item;
}

int CListCtrl::HitTest(LVHITTESTINFO* info) const
{
    int item = SubItemHitTest(info);
    // Outside the first column the hit is reported as the label, even when the point is on a
    // sub-item's image.
    if (info != nullptr && item >= 0 && info->iSubItem != 0)
        info->flags = LVHT_ONITEMLABEL;
    return item;
}

int CListCtrl::SubItemHitTest(LVHITTESTINFO* info) const
{
    ListView* list = AsList(GetWidget());
    if (info == nullptr)
        return -1;
    // Filled in before the tests, so an early return leaves a miss behind and not the caller's old
    // values.
    info->iItem = -1;
    info->iSubItem = 0;
    info->flags = LVHT_NOWHERE;
    if (list == nullptr)
        return -1;
    QPoint point = list->ToViewport(QPoint(info->pt.x, info->pt.y));
    // Points on the header or the frame are outside the viewport and count as a miss.
    if (!list->viewport()->rect().contains(point))
        return -1;
    QModelIndex at = list->indexAt(point);
    if (!at.isValid())
        return -1;
    info->iItem = at.row();
    info->iSubItem = at.column();
    info->flags = list->CellHitFlags(at.row(), at.column(), point);
    return at.row();
}

CImageList* CListCtrl::SetImageList(CImageList* imageList, int which)
{
    ListView* list = AsList(GetWidget());
    if (list == nullptr)
        return nullptr;
    // A code other than LVSIL_STATE lands in the small image list, here and in GetImageList.
    CImageList*& slot = which == LVSIL_STATE ? list->stateImages : list->smallImages;
    CImageList* previous = std::exchange(slot, imageList);
    list->RelayoutRows();
    return previous;
}

CImageList* CListCtrl::GetImageList(int which) const
{
    ListView* list = AsList(GetWidget());
    if (list == nullptr)
        return nullptr;
    return which == LVSIL_STATE ? list->stateImages : list->smallImages;
}
