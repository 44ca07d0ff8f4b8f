#pragma once

#include "common/dsp/MultiBandEQ.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/panels/AppToolbar.h"
#include "common/ui/widgets/AppComboBox.h"
#include "common/ui/widgets/SvgDrawableButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

namespace cmn
{
/** The graphical editor of a multi-band equaliser. The graph is divided into one column per band,
    each covering that band's own frequency range on a logarithmic scale, plus a column at the
    right for the output gain. A type box above each band column chooses the filter type; a point
    inside each column is dragged to set frequency and gain; the wheel over a band column sets its
    Q. A toolbar carries "Reset EQ", "EQ Presets" and "Enable". The editor writes band fields
    directly, redesigns the band and restarts the equaliser's notification timer; the
    equaliser's notifications bring it back in step. The response curves are cached as paths
    and rebuilt by the next paint after a change. Subclasses may replace the listener callbacks.
    [message] */
class MultiBandEQEditor : public juce::Component,
                          public MultiBandEQ::Listener,
                          public juce::Button::Listener,
                          public juce::ComboBox::Listener,
                          public juce::SettableTooltipClient
{
public:
    static constexpr int resetResource = 116;
    static constexpr int presetsResource = 63;
    static constexpr int heightPixels = 400;
    static constexpr int columnWidthPerBand = 80;
    static constexpr int bubbleHideDelayMs = 1000;
    /** A drag that lands within this many dB of the 0 dB line snaps onto it. */
    static constexpr float zeroSnapDb = 0.2f;

    /** The point colours, band k taking entry k modulo the table's size. */
    static constexpr std::array<juce::uint32, 10> bandColours { 0xff963d97, 0xffff2d55, 0xffff3b30, 0xffff9500,
                                                                0xffffcc00, 0xff4cd964, 0xff5ac8fa, 0xff34aadc,
                                                                0xff007aff, 0xff5856d6 };
    static juce::Colour getBandColour (int band);

    /** One entry of the band-type boxes: the on-screen text and the equaliser's band type. */
    struct TypeItem
    {
        const char* text;
        int type;
    };
    static constexpr std::array<TypeItem, 8> typeItems { TypeItem { "Peak", 8 },    TypeItem { "Band", 3 },
                                                         TypeItem { "None", 5 },    TypeItem { "L.Shelf", 6 },
                                                         TypeItem { "H.Shelf", 7 }, TypeItem { "L.Pass", 1 },
                                                         TypeItem { "H.Pass", 2 },  TypeItem { "Notch", 4 } };

    /** The name of a band type in read-outs (translated); empty for an unknown type. */
    static juce::String getTypeName (int type);

    /** A linear gain in dB for display: at least -100, and -100 for 0 or less. */
    static float gainToDb (double gain);

    class EQFilterControl;

    /** The read-out bubble next to the column being dragged or scrolled. */
    class PopupDisplayComponent : public juce::BubbleComponent,
                                  public juce::Timer
    {
    public:
        PopupDisplayComponent (MultiBandEQEditor& editor, EQFilterControl* owner);

        void getContentSize (int& width, int& height) override;
        void paintContent (juce::Graphics& g, int width, int height) override;
        /** Deletes the bubble through the editor. */
        void timerCallback() override;

        /** Sets the text, points at the owner column and repaints. */
        void show (const juce::String& newText);

        EQFilterControl* owner;
        juce::Font font;
        juce::String text;

    private:
        MultiBandEQEditor& editor;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PopupDisplayComponent)
    };

    /** One column of the graph: a band's (bandIndex >= 0) or the output gain's (bandIndex -1). */
    class EQFilterControl : public juce::Component,
                            public juce::ComponentListener
    {
    public:
        /** The draggable point of a column. */
        class DraggableDot : public juce::Component,
                             public juce::SettableTooltipClient
        {
        public:
            explicit DraggableDot (EQFilterControl& column);

            void mouseEnter (const juce::MouseEvent& e) override;
            void mouseExit (const juce::MouseEvent& e) override;
            void mouseDown (const juce::MouseEvent& e) override;
            void mouseDrag (const juce::MouseEvent& e) override;
            void mouseUp (const juce::MouseEvent& e) override;
            void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
            void paint (juce::Graphics& g) override;

            juce::ComponentDragger dragger;
            juce::ComponentBoundsConstrainer constrainer;
            juce::Colour colour;
            bool isGainPoint = false;
            bool isMouseOver = false;
            bool isMouseDown = false;
            int width = 10;
            int height = 10;

        private:
            EQFilterControl& column;

            JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DraggableDot)
        };

        EQFilterControl (MultiBandEQEditor& owner, int bandIndex);

        void resized() override;

        /** Places the point from the band's frequency and gain (or from the output gain). */
        void updateDotPosition();
        /** The point's tooltip from the band's present values (or the output gain). */
        void updateTooltip();
        /** One wheel step: moves the normalised Q by a quarter of deltaY; the gain column ignores it. */
        void adjustQ (float deltaY);

        MultiBandEQEditor& owner;
        int bandIndex;
        /** x positions, in editor coordinates, of the column's inner grid lines (set by the editor). */
        std::vector<float> gridLines;
        DraggableDot dot;
        float q = 0.0f;
        float qNorm = 0.0f;
        float qExponent = 0.25f;
        float qMin = 0.15f;
        float qMax = 20.0f;
        float startFreq = 0.0f;
        float endFreq = 0.0f;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EQFilterControl)
    };

    explicit MultiBandEQEditor (std::shared_ptr<MultiBandEQ> eq);
    ~MultiBandEQEditor() override;

    /** Recreates the type boxes and band columns from the equaliser's present bands. */
    void rebuildBandControls (bool relayout);
    /** Refreshes the tooltips of the band's type box and point; band < 0: the gain point only. */
    void updateBandTooltip (int band);

    /** Axis mapping over the band columns: 0 outside every column. */
    float xForFrequency (float hz) const;
    float frequencyAtX (float x) const;
    /** Vertical axis: +dbRange at the graph's top, -dbRange at its bottom. */
    float yForDb (float db) const;
    float dbAtY (float y) const;

    /** Product of the bands' magnitudes at hz in dB (0 with no bands). */
    float getOverallDb (float hz) const;

    void comboBoxChanged (juce::ComboBox* box) override;
    void buttonClicked (juce::Button* button) override;
    void eqBandsChanged (MultiBandEQ* eq) override;
    void eqParamsChanged (MultiBandEQ* eq) override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    //==============================================================================
    // Inspection.
    MultiBandEQ& getEqualiser() const noexcept { return *eq; }
    int getBandCount() const noexcept { return bandCount; }
    int getHoverBand() const noexcept { return hoverBand; }
    juce::Rectangle<float> getGraphArea() const noexcept { return graphArea; }
    int getNumGridLines() const noexcept { return numGridLines; }
    float getDbRange() const noexcept { return dbRange; }
    AppToolbar& getToolbar() noexcept { return toolbar; }
    juce::TextButton& getEnableButton() const noexcept { return *enableButton; }
    SvgDrawableButton& getResetButton() const noexcept { return *resetButton; }
    SvgDrawableButton& getPresetsButton() const noexcept { return *presetsButton; }
    PopupDisplayComponent* getPopup() const noexcept { return popup.get(); }
    int getNumBandControls() const noexcept { return bandControls.size(); }
    EQFilterControl* getBandControl (int band) const noexcept { return bandControls[band]; }
    AppComboBox* getTypeBox (int band) const noexcept { return bandTypeBoxes[band]; }
    EQFilterControl& getGainControl() const noexcept { return *gainControl; }
    const juce::Path& getResponseCurve() const noexcept { return responseCurve; }
    const juce::Path& getHoverCurve() const noexcept { return hoverCurve; }

    /** The look-and-feel the editor draws with: the program's, or one of its own without one. */
    BaseLookAndFeel& getLook() const noexcept;

private:
    friend class EQFilterControl;
    friend class EQFilterControl::DraggableDot;
    friend class PopupDisplayComponent;

    /** Makes a new bubble for the column, replacing any other. */
    PopupDisplayComponent& createPopup (EQFilterControl& column);
    void deletePopup();
    void clearCurves();
    void setHoverBand (int band);

    // Drawing of the graph, its scales and the curves (MultiBandEQEditorDrawing.cpp).
    void drawGraph (juce::Graphics& g);
    void buildCurve (juce::Path& path, int hoverIndex) const;

    std::shared_ptr<MultiBandEQ> eq;
    std::unique_ptr<BaseLookAndFeel> ownLook;
    int bandCount = 0;
    juce::Rectangle<float> graphArea;
    int hoverBand = -1;
    int numGridLines = 7;
    float minFreq = 20.0f, maxFreq = 20000.0f;
    float dbRange = 24.0f;
    juce::Colour curveColour;
    AppToolbar toolbar;
    juce::TextButton* enableButton = nullptr;
    SvgDrawableButton* resetButton = nullptr;
    SvgDrawableButton* presetsButton = nullptr;
    std::unique_ptr<PopupDisplayComponent> popup;
    juce::OwnedArray<AppComboBox> bandTypeBoxes;
    juce::OwnedArray<EQFilterControl> bandControls;
    std::unique_ptr<EQFilterControl> gainControl;
    juce::Path responseCurve, hoverCurve;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MultiBandEQEditor)
};
} // namespace cmn
