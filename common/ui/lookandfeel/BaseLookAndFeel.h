#pragma once

#include "common/ui/lookandfeel/CachedDropShadowEffect.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string_view>

namespace cmn
{
/** The program's look-and-feel: its typeface and eight fonts, the size unit every layout is built
    from, a fifteen-entry palette, the colour answer for every JUCE colour id and the drawing of
    every standard widget. The subclasses change palette entries only.

    Stock JUCE widgets read colours through the look-and-feel's colour table, so every constructor
    and updateColourScheme() fill that table with the answers findColour() gives without a
    component. The answers that depend on the asking component (transparent backgrounds of
    non-opaque widgets) come from findColour (id, component), which drawing routines that receive
    the component ask.

    The core (fonts, units, palette, colour answers, shadows, focus outline) lives in
    BaseLookAndFeel.cpp and BaseLookAndFeelColours.cpp, the shared drawing helpers in
    BaseLookAndFeelHelpers.cpp, and each widget family in a file of its own named after it. */
class BaseLookAndFeel : public juce::LookAndFeel
{
public:
    /** The colours of popup menus; all zero until updateColourScheme() has run. */
    struct MenuColours
    {
        juce::uint32 background = 0, highlightedBackground = 0, outline = 0, separator = 0, text = 0,
                     highlightedText = 0, headerText = 0;
    };

    enum class ProgressBarStyle
    {
        Linear,
        Circular
    };

    BaseLookAndFeel();
    ~BaseLookAndFeel() override;

    //==============================================================================
    /** The size unit u of the user interface (16 with the 15-pixel base font). */
    int unitHeight = 0;
    /** Width of a "W" in baseFont, rounded. */
    int unitWidth = 0;

    MenuColours menuColours;

    juce::Font baseFont, boldFont, plainFont, underlinedFont, smallFont, largeFont, titleFont, boldTitleFont;

    // The palette: fixed after construction.
    juce::Colour highlightedTextColour, accentColour, textColour, frameColour, fieldColour;
    juce::Colour altPanelColour, panelColour, deepPanelColour; // the panel shades 0, 1 and 2
    juce::Colour meterColour, shadowColour;
    float gradientAmount = 0.4f;
    juce::Colour buttonColour, buttonOutlineColour, buttonOverColour, buttonDownColour;

    /** File-browser images, made when first asked for. */
    std::unique_ptr<juce::Drawable> folderImage, documentImage;

    CachedDropShadowEffect dropShadow;

    //==============================================================================
    using juce::LookAndFeel::findColour;

    /** The colour for a JUCE colour id, as asked by `component` (may be null). Non-opaque
        components get a transparent background for the background ids; unknown ids are red. */
    virtual juce::Colour findColour (int colourId, const juce::Component* component) const;

    /** The embedded faces for the embedded family, JUCE's own lookup for anything else. */
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

    void drawSpinningWaitAnimation (juce::Graphics& g, const juce::Colour& colour, int x, int y, int w,
                                    int h) override;
    /** One frame of the spinning-wait animation at a time in milliseconds. */
    void drawSpinningWaitFrame (juce::Graphics& g, juce::Colour colour, juce::Rectangle<int> area,
                                juce::uint32 milliseconds);
    juce::Path getTickShape (float height) override;
    juce::Path getCrossShape (float height) override;
    std::unique_ptr<juce::DropShadower> createDropShadowerForComponent (juce::Component& component) override;
    std::unique_ptr<juce::FocusOutline> createFocusOutlineForComponent (juce::Component& component) override;

    /** Derives the menu colours from the palette and refills the colour table. */
    virtual void updateColourScheme();

    //==============================================================================
    // Drawing helpers shared by widgets and panels (BaseLookAndFeelHelpers.cpp).

    /** Fill and outline of a button in a state. */
    void getButtonColours (bool enabled, bool toggled, bool focused, bool down, bool over, juce::Colour& fill,
                           juce::Colour& outline) const;

    /** A switch (rounded track, square knob) at the right of the button, its text beside it. */
    void drawSwitchButton (juce::Graphics& g, juce::Button& button, bool over, bool down, bool textOnLeft,
                           bool redWhenOn) const;

    /** One level bar; level is linear 0..1. */
    void drawLevelMeterBar (juce::Graphics& g, int x, int y, int width, int height, double level, bool clipped,
                            bool framed) const;

    /** Selected rows take buttonDownColour, hovered rows buttonOverColour, others nothing. */
    void fillRowBackground (juce::Graphics& g, int width, int height, bool selected, bool over) const;

    void fillListBoxBackground (juce::Graphics& g) const;

    /** Panel shade 0 (altPanelColour), 1 (panelColour) or 2 (deepPanelColour), optionally as a
        gradient across a vertical area or down any other. */
    void fillPanelShade (juce::Graphics& g, juce::Point<int> size, bool vertical, bool gradient,
                         int shadeIndex) const;

    /** Fills, in the current colour, the strips the border cuts from the inside of the area. */
    void fillBorder (juce::Graphics& g, int width, int height, const juce::BorderSize<int>& border) const;

    /** The shadow under the top edge (top) or above the bottom edge at y of a scrolled view. */
    void drawTopBottomEdgeShadow (juce::Graphics& g, int x, int y, int width, bool top) const;
    /** The shadow right of the left edge (left) or left of the right edge at x. */
    void drawLeftRightEdgeShadow (juce::Graphics& g, int x, int height, bool left) const;

    /** Depth of the edge shadows: deeper in the dark schemes. */
    int getEdgeShadowDepth() const;

    //==============================================================================
    // Buttons and image buttons (BaseLookAndFeelButtons.cpp)
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton& textButton, int buttonHeight) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& textButton, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
    int getTextButtonWidthToFitText (juce::TextButton& textButton, int buttonHeight) override;
    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& toggleButton, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;
    void changeToggleButtonWidthToFitText (juce::ToggleButton& toggleButton) override;
    void drawTickBox (juce::Graphics& g, juce::Component& component, float x, float y, float w, float h, bool ticked,
                      bool isEnabled, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawDrawableButton (juce::Graphics& g, juce::DrawableButton& drawableButton,
                             bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawImageButton (juce::Graphics& g, juce::Image* image, int imageX, int imageY, int imageW, int imageH,
                          const juce::Colour& overlayColour, float imageOpacity,
                          juce::ImageButton& imageButton) override;

    //==============================================================================
    // Text editors, labels and combo boxes (BaseLookAndFeelTextBoxes.cpp)
    void fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& textEditor) override;
    void drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& textEditor) override;
    juce::CaretComponent* createCaretComponent (juce::Component* keyFocusOwner) override;
    void drawComboBox (juce::Graphics& g, int width, int height, bool isMouseButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox& comboBox) override;
    juce::Font getComboBoxFont (juce::ComboBox& comboBox) override;
    juce::Label* createComboBoxTextBox (juce::ComboBox& comboBox) override;
    void positionComboBoxText (juce::ComboBox& comboBox, juce::Label& label) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox& comboBox, juce::Label& label) override;
    void drawComboBoxTextWhenNothingSelected (juce::Graphics& g, juce::ComboBox& comboBox, juce::Label& label) override;
    void drawLabel (juce::Graphics& g, juce::Label& label) override;
    juce::Font getLabelFont (juce::Label& label) override;
    juce::BorderSize<int> getLabelBorderSize (juce::Label& label) override;

    //==============================================================================
    // Popup menus and menu bars (BaseLookAndFeelMenus.cpp)
    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;
    void drawPopupMenuBackgroundWithOptions (juce::Graphics& g, int width, int height,
                                             const juce::PopupMenu::Options& options) override;
    void drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawPopupMenuItemWithOptions (juce::Graphics& g, const juce::Rectangle<int>& area, bool isHighlighted,
                                       const juce::PopupMenu::Item& item,
                                       const juce::PopupMenu::Options& options) override;
    void drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                     const juce::String& sectionName) override;
    void drawPopupMenuSectionHeaderWithOptions (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                const juce::String& sectionName,
                                                const juce::PopupMenu::Options& options) override;
    juce::Font getPopupMenuFont() override;
    void drawPopupMenuUpDownArrow (juce::Graphics& g, int width, int height, bool isScrollUpArrow) override;
    void drawPopupMenuUpDownArrowWithOptions (juce::Graphics& g, int width, int height, bool isScrollUpArrow,
                                              const juce::PopupMenu::Options& options) override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    void getIdealPopupMenuItemSizeWithOptions (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                               int& idealWidth, int& idealHeight,
                                               const juce::PopupMenu::Options& options) override;
    int getMenuWindowFlags() override;
    void preparePopupMenuWindow (juce::Component& component) override;
    void drawMenuBarBackground (juce::Graphics& g, int width, int height, bool isMouseOverBar,
                                juce::MenuBarComponent& menuBarComponent) override;
    int getMenuBarItemWidth (juce::MenuBarComponent& menuBarComponent, int itemIndex,
                             const juce::String& itemText) override;
    juce::Font getMenuBarFont (juce::MenuBarComponent& menuBarComponent, int itemIndex,
                               const juce::String& itemText) override;
    int getDefaultMenuBarHeight() override;
    void drawMenuBarItem (juce::Graphics& g, int width, int height, int itemIndex, const juce::String& itemText,
                          bool isMouseOverItem, bool isMenuOpen, bool isMouseOverBar,
                          juce::MenuBarComponent& menuBarComponent) override;
    juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options& options) override;
    bool shouldPopupMenuScaleWithTargetComponent (const juce::PopupMenu::Options& options) override;
    int getPopupMenuBorderSize() override;
    int getPopupMenuBorderSizeWithOptions (const juce::PopupMenu::Options& options) override;
    void drawPopupMenuColumnSeparatorWithOptions (juce::Graphics& g, const juce::Rectangle<int>& bounds,
                                                  const juce::PopupMenu::Options& options) override;
    int getPopupMenuColumnSeparatorWidthWithOptions (const juce::PopupMenu::Options& options) override;
    /** Fills the menu tick in the current colour, scaled into the area with its proportions kept. */
    virtual void drawMenuTick (juce::Graphics& g, juce::Rectangle<float> area);
    /** The menu tick fitted, centred and in proportion, into (0, 0, 2 x height, height). */
    virtual juce::Path getMenuTickShape (float height);

    //==============================================================================
    // Sliders (BaseLookAndFeelSliders.cpp)
    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, const juce::Slider::SliderStyle sliderStyle,
                           juce::Slider& slider) override;
    void drawLinearSliderBackground (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                     float minSliderPos, float maxSliderPos,
                                     const juce::Slider::SliderStyle sliderStyle, juce::Slider& slider) override;
    void drawLinearSliderThumb (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                float minSliderPos, float maxSliderPos, const juce::Slider::SliderStyle sliderStyle,
                                juce::Slider& slider) override;
    /** A 1-px frame round a slider that has no text box, in its text-box outline colour. The
        framework's slider never asks for it; sliders that want the frame call it. */
    virtual void drawLinearSliderOutline (juce::Graphics& g, int x, int y, int width, int height,
                                          const juce::Slider::SliderStyle sliderStyle, juce::Slider& slider);
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;
    int getSliderThumbRadius (juce::Slider& slider) override;
    juce::Button* createSliderButton (juce::Slider& slider, bool isIncrement) override;
    juce::Label* createSliderTextBox (juce::Slider& slider) override;
    juce::ImageEffectFilter* getSliderEffect (juce::Slider& slider) override;
    juce::Font getSliderPopupFont (juce::Slider& slider) override;
    int getSliderPopupPlacement (juce::Slider& slider) override;
    /** The layout a LayoutSlider's callback gives, else the text box at its edge and the track
        inset by the thumb radius along a linear slider. */
    juce::Slider::SliderLayout getSliderLayout (juce::Slider& slider) override;

    //==============================================================================
    // Alert windows, file browsers, tree views, bubbles and resizable windows (BaseLookAndFeelWindows.cpp)
    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message,
                                          const juce::String& button1, const juce::String& button2,
                                          const juce::String& button3, juce::MessageBoxIconType iconType,
                                          int numButtons, juce::Component* associatedComponent) override;
    void drawAlertBox (juce::Graphics& g, juce::AlertWindow& alertWindow, const juce::Rectangle<int>& textArea,
                       juce::TextLayout& textLayout) override;
    int getAlertBoxWindowFlags() override;
    juce::Array<int> getWidthsForTextButtons (juce::AlertWindow& alertWindow,
                                              const juce::Array<juce::TextButton*>& textButton) override;
    int getAlertWindowButtonHeight() override;
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;
    void drawTreeviewPlusMinusBox (juce::Graphics& g, const juce::Rectangle<float>& area, juce::Colour backgroundColour,
                                   bool isOpen, bool isMouseOver) override;
    bool areLinesDrawnForTreeView (juce::TreeView& treeView) override;
    int getTreeViewIndentSize (juce::TreeView& treeView) override;
    const juce::Drawable* getDefaultFolderImage() override;
    const juce::Drawable* getDefaultDocumentFileImage() override;
    juce::AttributedString createFileChooserHeaderText (const juce::String& title,
                                                        const juce::String& instructions) override;
    void drawFileBrowserRow (juce::Graphics& g, int width, int height, const juce::File& file,
                             const juce::String& filename, juce::Image* icon, const juce::String& fileSizeDescription,
                             const juce::String& fileTimeDescription, bool isDirectory, bool isItemSelected,
                             int itemIndex,
                             juce::DirectoryContentsDisplayComponent& directoryContentsDisplayComponent) override;
    juce::Button* createFileBrowserGoUpButton() override;
    void layoutFileBrowserComponent (juce::FileBrowserComponent& fileBrowserComponent,
                                     juce::DirectoryContentsDisplayComponent* directoryContentsDisplayComponent,
                                     juce::FilePreviewComponent* filePreviewComponent, juce::ComboBox* currentPathBox,
                                     juce::TextEditor* filenameBox, juce::Button* goUpButton) override;
    void drawBubble (juce::Graphics& g, juce::BubbleComponent& bubbleComponent, const juce::Point<float>& tip,
                     const juce::Rectangle<float>& body) override;
    void drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging) override;
    void drawResizableFrame (juce::Graphics& g, int w, int h, const juce::BorderSize<int>& value) override;
    void fillResizableWindowBackground (juce::Graphics& g, int w, int h, const juce::BorderSize<int>& value,
                                        juce::ResizableWindow& resizableWindow) override;
    void drawResizableWindowBorder (juce::Graphics& g, int w, int h, const juce::BorderSize<int>& border,
                                    juce::ResizableWindow& resizableWindow) override;
    /** Gives the bubble the look-and-feel's drop shadow unless it already has it. */
    void setComponentEffectForBubbleComponent (juce::BubbleComponent& bubble);
    /** Where an alert draws its icon: a square left of the text, sized by the alert's height (and
        by the text's when the alert holds more than the message and two buttons). */
    static juce::Rectangle<int> getAlertIconArea (int alertHeight, int textAreaHeight, bool hasExtraComponents,
                                                  int numButtons);

    //==============================================================================
    // Scroll bars (BaseLookAndFeelScrollBars.cpp)
    bool areScrollbarButtonsVisible() override;
    void drawScrollbarButton (juce::Graphics& g, juce::ScrollBar& scrollBar, int width, int height, int buttonDirection,
                              bool isScrollbarVertical, bool shouldDrawButtonAsHighlighted,
                              bool shouldDrawButtonAsDown) override;
    void drawScrollbar (juce::Graphics& g, juce::ScrollBar& scrollBar, int x, int y, int width, int height,
                        bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver,
                        bool isMouseDown) override;
    juce::ImageEffectFilter* getScrollbarEffect() override;
    int getMinimumScrollbarThumbSize (juce::ScrollBar& scrollBar) override;
    int getDefaultScrollbarWidth() override;
    int getScrollbarButtonSize (juce::ScrollBar& scrollBar) override;

    //==============================================================================
    // Document window title bars (BaseLookAndFeelTitleBars.cpp)
    void drawDocumentWindowTitleBar (juce::DocumentWindow& documentWindow, juce::Graphics& g, int w, int h,
                                     int titleSpaceX, int titleSpaceW, const juce::Image* icon,
                                     bool drawTitleTextOnLeft) override;
    juce::Button* createDocumentWindowButton (int buttonType) override;
    void positionDocumentWindowButtons (juce::DocumentWindow& documentWindow, int titleBarX, int titleBarY,
                                        int titleBarW, int titleBarH, juce::Button* minimiseButton,
                                        juce::Button* maximiseButton, juce::Button* closeButton,
                                        bool positionTitleBarButtonsOnLeft) override;
    /** The minimise, maximise and close buttons (DocumentWindowButton.h). */
    class DocumentWindowButton;
    /** The title's colour: the window's (or this look-and-feel's) own title colour when one was
        set, else one that stands out from the window's background. */
    juce::Colour getTitleBarTextColour (const juce::DocumentWindow& documentWindow, bool active) const;

    //==============================================================================
    // Tab bars (BaseLookAndFeelTabs.cpp)
    int getTabButtonSpaceAroundImage() override;
    int getTabButtonOverlap (int tabDepth) override;
    int getTabButtonBestWidth (juce::TabBarButton& tabBarButton, int tabDepth) override;
    juce::Rectangle<int> getTabButtonExtraComponentBounds (const juce::TabBarButton& tabBarButton,
                                                           juce::Rectangle<int>& textArea,
                                                           juce::Component& extraComp) override;
    void drawTabButton (juce::TabBarButton& tabBarButton, juce::Graphics& g, bool isMouseOver,
                        bool isMouseDown) override;
    juce::Font getTabButtonFont (juce::TabBarButton& tabBarButton, float height) override;
    void drawTabButtonText (juce::TabBarButton& tabBarButton, juce::Graphics& g, bool isMouseOver,
                            bool isMouseDown) override;
    void drawTabbedButtonBarBackground (juce::TabbedButtonBar& tabbedButtonBar, juce::Graphics& g) override;
    void drawTabAreaBehindFrontButton (juce::TabbedButtonBar& tabbedButtonBar, juce::Graphics& g, int w,
                                       int h) override;
    void createTabButtonShape (juce::TabBarButton& tabBarButton, juce::Path& path, bool isMouseOver,
                               bool isMouseDown) override;
    void fillTabButtonShape (juce::TabBarButton& tabBarButton, juce::Graphics& g, const juce::Path& path,
                             bool isMouseOver, bool isMouseDown) override;
    juce::Button* createTabBarExtrasButton() override;

    //==============================================================================
    // Button and box drawing routines shared with the program's own widgets, and the slider text
    // box (BaseLookAndFeelRoutines.cpp, SliderLabelComp.cpp)

    /** The text box every slider gets: an AppLabel that ignores the wheel, shows the I-beam and
        paints with the default look-and-feel. Defined in SliderLabelComp.h. */
    class SliderLabelComp;

    /** Background of a flat button: fill and outline by state (getButtonColours), a gradient on
        toggled buttons, square corners on connected edges. A custom colour with alpha above 0
        replaces fill and outline of a toggled button. */
    void drawImageButtonBackground (juce::Graphics& g, juce::Button& button, bool drawOutline, bool isMouseOver,
                                    bool isMouseDown, juce::Colour customColour = juce::Colours::transparentBlack);

    /** Fills (0, 0, width, height) with the colour, optionally as a vertical gradient from the
        colour brightened by gradientAmount at the top. */
    void fillButtonArea (juce::Graphics& g, juce::Colour colour, int width, int height, bool withGradient) const;

    /** Body, outline and chevron of a combo box. */
    void drawComboBoxBackground (juce::Graphics& g, int width, int height, bool isButtonDown, bool isMouseOver,
                                 int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox& comboBox) const;

    /** A downward chevron 2 px wide across the middle of the area; dim when disabled. */
    static void drawDropDownArrow (juce::Graphics& g, juce::Colour colour, bool isEnabled, float x, float y,
                                   float width, float height);

    /** The text of a text button, placed within textWidth as JUCE's classic buttons place it. */
    void drawTextButtonText (juce::Graphics& g, juce::TextButton& button, int textWidth);

    /** A drawable from SVG text whose bytes are Latin-1; null when the text does not parse. */
    static std::unique_ptr<juce::Drawable> createDrawableFromSvgText (std::string_view svgText);

    //==============================================================================
    // Tooltips, call-out boxes and progress bars (BaseLookAndFeelPopups.cpp)
    void drawProgressBar (juce::Graphics& g, juce::ProgressBar& progressBar, int width, int height, double progress,
                          const juce::String& textToShow) override;
    bool isProgressBarOpaque (juce::ProgressBar& progressBar) override;
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height) override;
    void drawCallOutBoxBackground (juce::CallOutBox& callOutBox, juce::Graphics& g, const juce::Path& path,
                                   juce::Image& cachedImage) override;
    int getCallOutBoxBorderSize (const juce::CallOutBox& callOutBox) override;
    float getCallOutBoxCornerSize (const juce::CallOutBox& callOutBox) override;
    /** Circular for a square bar, linear otherwise. */
    ProgressBarStyle getDefaultProgressBarStyle (const juce::ProgressBar& bar) const;
    /** drawProgressBar at a given reading of the millisecond counter, which turns the arc shown
        while the progress is unknown (below 0 or from 1 up). */
    void drawProgressBarAt (juce::Graphics& g, juce::ProgressBar& progressBar, int width, int height, double progress,
                            const juce::String& textToShow, juce::uint32 milliseconds);
    /** The tip text centred, word-wrapped and balanced over lines of at most 400 pixels. */
    static juce::TextLayout layoutTooltipText (const juce::String& text, const juce::Font& font, juce::Colour colour);

    //==============================================================================
    // Property panels, file-name boxes, group boxes, table headers, toolbars, concertina headers and resizer bars (BaseLookAndFeelPanels.cpp)
    juce::Button* createFilenameComponentBrowseButton (const juce::String& text) override;
    void layoutFilenameComponent (juce::FilenameComponent& filenameComponent, juce::ComboBox* filenameBox,
                                  juce::Button* browseButton) override;
    void drawConcertinaPanelHeader (juce::Graphics& g, const juce::Rectangle<int>& area, bool isMouseOver,
                                    bool isMouseDown, juce::ConcertinaPanel& concertinaPanel,
                                    juce::Component& panel) override;
    void drawStretchableLayoutResizerBar (juce::Graphics& g, int w, int h, bool isVerticalBar, bool isMouseOver,
                                          bool isMouseDragging) override;
    void drawGroupComponentOutline (juce::Graphics& g, int w, int h, const juce::String& text,
                                    const juce::Justification& justification,
                                    juce::GroupComponent& groupComponent) override;
    void drawTableHeaderBackground (juce::Graphics& g, juce::TableHeaderComponent& tableHeaderComponent) override;
    void drawTableHeaderColumn (juce::Graphics& g, juce::TableHeaderComponent& tableHeaderComponent,
                                const juce::String& columnName, int columnId, int width, int height, bool isMouseOver,
                                bool isMouseDown, int columnFlags) override;
    void paintToolbarBackground (juce::Graphics& g, int width, int height, juce::Toolbar& toolbar) override;
    juce::Button* createToolbarMissingItemsButton (juce::Toolbar& toolbar) override;
    void paintToolbarButtonBackground (juce::Graphics& g, int width, int height, bool isMouseOver, bool isMouseDown,
                                       juce::ToolbarItemComponent& toolbarItemComponent) override;
    void paintToolbarButtonLabel (juce::Graphics& g, int x, int y, int width, int height, const juce::String& text,
                                  juce::ToolbarItemComponent& toolbarItemComponent) override;
    void drawPropertyPanelSectionHeader (juce::Graphics& g, const juce::String& name, bool isOpen, int width,
                                         int height) override;
    void drawPropertyComponentBackground (juce::Graphics& g, int width, int height,
                                          juce::PropertyComponent& propertyComponent) override;
    void drawPropertyComponentLabel (juce::Graphics& g, int width, int height,
                                     juce::PropertyComponent& propertyComponent) override;
    juce::Rectangle<int> getPropertyComponentContentPosition (juce::PropertyComponent& propertyComponent) override;
    int getPropertyPanelSectionHeaderHeight (const juce::String& sectionTitle) override;

    //==============================================================================
    // Key-mapping buttons, level meters, lassos and side panels (BaseLookAndFeelSmallWidgets.cpp)
    void drawLasso (juce::Graphics& g, juce::Component& component) override;
    void drawLevelMeter (juce::Graphics& g, int width, int height, float level) override;
    void drawKeymapChangeButton (juce::Graphics& g, int width, int height, juce::Button& button,
                                 const juce::String& keyDescription) override;
    juce::Font getSidePanelTitleFont (juce::SidePanel& sidePanel) override;
    juce::Justification getSidePanelTitleJustification (juce::SidePanel& sidePanel) override;
    juce::Path getSidePanelDismissButtonShape (juce::SidePanel& sidePanel) override;

    //==============================================================================
    virtual bool isDarkScheme() const;
    /** Panel gradients as in a dark scheme; false in every scheme of the program. */
    virtual bool useDarkFills() const;

protected:
    /** Writes every colour answer into the colour table; constructors call it after setting
        their palette. */
    void fillColourTable();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BaseLookAndFeel)
};

/** JUCE's default look-and-feel as the program's look-and-feel; null while a plain JUCE
    look-and-feel is the default. [message] */
BaseLookAndFeel* getAppLookAndFeel();

/** The palette a widget draws with: the program's look-and-feel, else the component's own when it
    is one of ours, else null. [message] */
const BaseLookAndFeel* paletteFor (juce::Component& component);

/** unitHeight and unitWidth of the default look-and-feel (the embedded font's values when the
    default is a plain JUCE look-and-feel). [message] */
int getLookAndFeelUnitHeight();
int getLookAndFeelUnitWidth();
} // namespace cmn
