#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <memory>
#include <type_traits>

// Wave-digital-filter element kit.
//
// Every element exchanges two voltage waves with its parent: a travels from the parent into the
// element, b back up. Port voltage (a + b)/2, port current into the element (a - b)/(2R).
// Adaptors take their two child types as template parameters, so a whole tree's passes are
// resolved at compile time and inline into straight-line code: no virtual calls anywhere.
// Everything is double precision and runs one sample at a time.

// Stands for an open circuit in DC resistances.
constexpr double wdfOpenCircuit = 1e66;

// The number format of the start-up documents: 20 digits after the point, no negative zero.
inline juce::String wdfNumberText (double value)
{
    return juce::String (value + 0.0, 20);
}

// A value of a start-up document read back: the decimal number the text begins with. Text that
// does not begin with one, "nan" and "inf" among it, reads as 0: a capacitor would keep a wave
// that is not finite for good.
inline double wdfNumberValue (const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    if (*p == '+' || *p == '-')
        ++p;
    if (*p == '.')
        ++p;
    return p.isDigit() ? text.getDoubleValue() : 0.0;
}

struct WDF
{
    WDF (double portResistance, double dcResistance, const juce::String& elementName)
        : dcRes (dcResistance), name (elementName)
    {
        setPortResistance (portResistance);
    }

    void setPortResistance (double r) noexcept
    {
        R = r;
        G = 1.0 / r;
        halfG = 0.5 / r;
    }

    double voltage() const noexcept { return 0.5 * (a + b); }
    double current() const noexcept { return (a - b) * halfG; }

    double R = 0.0;        // port resistance
    double dcRes = 0.0;    // DC resistance, wdfOpenCircuit when open
    double G = 0.0;        // 1/R
    double a = 0.0;        // incident wave
    double b = 0.0;        // reflected wave
    juce::String name;     // the element's tag in the start-up documents
    double halfG = 0.0;    // 1/(2R)
};

namespace wdf_detail
{
// Reads "a" and "b" (and "Vs" when vs is given) from e's attributes, in document order, exact
// names only. Returns false for a null element.
inline bool loadWaveAttributes (const juce::XmlElement* e, WDF& node, double* vs = nullptr)
{
    if (e == nullptr)
        return false;

    for (int i = 0; i < e->getNumAttributes(); ++i)
    {
        const auto& attributeName = e->getAttributeName (i);
        const double value = wdfNumberValue (e->getAttributeValue (i));

        if (attributeName == "a")
            node.a = value;
        else if (attributeName == "b")
            node.b = value;
        else if (vs != nullptr && attributeName == "Vs")
            *vs = value;
    }
    return true;
}

inline juce::XmlElement* addWaveElement (juce::XmlElement& parent, const WDF& node)
{
    auto* e = parent.createNewChildElement (node.name);
    e->setAttribute ("a", wdfNumberText (node.a));
    e->setAttribute ("b", wdfNumberText (node.b));
    return e;
}

template <typename T, typename = void>
struct IsAdaptor : std::false_type {};

template <typename T>
struct IsAdaptor<T, std::void_t<decltype (std::declval<T&>().calculateDCRes())>> : std::true_type {};

template <typename T>
void updateDCRes (T& node)
{
    if constexpr (IsAdaptor<T>::value)
        node.calculateDCRes();
}

inline double seriesDCRes (double left, double right)
{
    return std::min (wdfOpenCircuit, left + right);
}

inline double parallelDCRes (double left, double right)
{
    double r;
    if (left >= wdfOpenCircuit)
        r = right;
    else if (right >= wdfOpenCircuit)
        r = left;
    else
        r = left * right / (left + right);
    return std::min (wdfOpenCircuit, r);
}
} // namespace wdf_detail

//==============================================================================
// Leaves

struct TerminatedResistor : WDF
{
    TerminatedResistor (double resistance, const juce::String& elementName)
        : WDF (resistance, resistance, elementName) {}

    // b is never recomputed: it stays what construction (0) or a start-up document set.
    double reflected() noexcept { return b; }
    void incident (double wave) noexcept { a = wave; }

    void set_xml_status (const juce::XmlElement* e) { wdf_detail::loadWaveAttributes (e, *this); }
    void add_xml_status (juce::XmlElement& parent) const { wdf_detail::addWaveElement (parent, *this); }
    void clear_waves() noexcept { a = b = 0.0; }
};

struct TerminatedCapacitor : WDF
{
    // Bilinear discretisation: port resistance T/(2C). A negative C gives a negative port
    // resistance, which the tone-stack impedances rely on.
    TerminatedCapacitor (double capacitance, double samplePeriod, const juce::String& elementName)
        : WDF (samplePeriod / (2.0 * capacitance), wdfOpenCircuit, elementName),
          T (samplePeriod), C (capacitance) {}

    // The capacitor's memory: last sample's incident wave.
    double reflected() noexcept { b = a; return b; }
    void incident (double wave) noexcept { a = wave; }

    void set_xml_status (const juce::XmlElement* e) { wdf_detail::loadWaveAttributes (e, *this); }
    void add_xml_status (juce::XmlElement& parent) const { wdf_detail::addWaveElement (parent, *this); }
    void clear_waves() noexcept { a = b = 0.0; }

    double T;
    double C;
};

struct ResVoltageSource : WDF
{
    ResVoltageSource (double seriesResistance, double sourceVoltage, const juce::String& elementName)
        : WDF (seriesResistance, seriesResistance, elementName), Vs (sourceVoltage) {}

    double reflected() noexcept { b = Vs; return b; }
    void incident (double wave) noexcept { a = wave; }

    void set_xml_status (const juce::XmlElement* e) { wdf_detail::loadWaveAttributes (e, *this, &Vs); }
    void add_xml_status (juce::XmlElement& parent) const
    {
        wdf_detail::addWaveElement (parent, *this)->setAttribute ("Vs", wdfNumberText (Vs));
    }
    // The source voltage is the circuit's, not a wave: it stays.
    void clear_waves() noexcept { a = b = 0.0; }

    double Vs;
};

//==============================================================================
// Adaptors. Children are non-owning; the stage that builds a tree owns every node of it. An
// adaptor takes R, gamma and its DC resistance from its children when attached to them, so
// children are complete before their parent.

template <typename Left, typename Right>
struct Adaptor : WDF
{
    explicit Adaptor (const juce::String& elementName) : WDF (1.0, wdfOpenCircuit, elementName) {}

    // Left child first, then the right one; tags are not looked at. A missing element skips that
    // child's sub-tree, and an element without children loads only the adaptor's own waves.
    void set_xml_status (const juce::XmlElement* e)
    {
        if (! wdf_detail::loadWaveAttributes (e, *this))
            return;
        if (auto* first = e->getFirstChildElement())
        {
            left->set_xml_status (first);
            if (auto* second = first->getNextElement())
                right->set_xml_status (second);
        }
    }

    void add_xml_status (juce::XmlElement& parent) const
    {
        auto* e = wdf_detail::addWaveElement (parent, *this);
        left->add_xml_status (*e);
        right->add_xml_status (*e);
    }

    void clear_waves() noexcept
    {
        a = b = 0.0;
        left->clear_waves();
        right->clear_waves();
    }

    Left* left = nullptr;
    Right* right = nullptr;
    double gamma = 0.0;
};

template <typename Left, typename Right>
struct Serie : Adaptor<Left, Right>
{
    Serie (Left* l, Right* r, const juce::String& elementName) : Adaptor<Left, Right> (elementName)
    {
        attach (l, r);
    }

    void attach (Left* l, Right* r) noexcept
    {
        this->left = l;
        this->right = r;
        const double sum = l->R + r->R;
        this->setPortResistance (sum);
        this->gamma = l->R / sum;
        this->dcRes = wdf_detail::seriesDCRes (l->dcRes, r->dcRes);
    }

    void calculateDCRes() noexcept
    {
        wdf_detail::updateDCRes (*this->left);
        wdf_detail::updateDCRes (*this->right);
        this->dcRes = wdf_detail::seriesDCRes (this->left->dcRes, this->right->dcRes);
    }

    double reflected() noexcept
    {
        const double bl = this->left->reflected();
        const double br = this->right->reflected();
        this->b = -(bl + br);
        return this->b;
    }

    void incident (double wave) noexcept
    {
        this->a = wave;
        const double bl = this->left->b;
        const double br = this->right->b;
        const double al = bl - this->gamma * (wave + bl + br);
        this->left->incident (al);
        this->right->incident (-(wave + al));
    }

protected:
    // For sub-networks that own their children and attach them once built.
    explicit Serie (const juce::String& elementName) : Adaptor<Left, Right> (elementName) {}
};

template <typename Left, typename Right>
struct Parallel : Adaptor<Left, Right>
{
    Parallel (Left* l, Right* r, const juce::String& elementName) : Adaptor<Left, Right> (elementName)
    {
        attach (l, r);
    }

    void attach (Left* l, Right* r) noexcept
    {
        this->left = l;
        this->right = r;
        const double sum = l->R + r->R;
        this->setPortResistance (l->R * r->R / sum);
        this->gamma = l->R / sum;
        this->dcRes = wdf_detail::parallelDCRes (l->dcRes, r->dcRes);
    }

    void calculateDCRes() noexcept
    {
        wdf_detail::updateDCRes (*this->left);
        wdf_detail::updateDCRes (*this->right);
        this->dcRes = wdf_detail::parallelDCRes (this->left->dcRes, this->right->dcRes);
    }

    double reflected() noexcept
    {
        const double bl = this->left->reflected();
        const double br = this->right->reflected();
        this->b = bl + this->gamma * (br - bl);
        return this->b;
    }

    void incident (double wave) noexcept
    {
        this->a = wave;
        const double diff = this->right->b - this->left->b;
        const double al = wave + this->gamma * diff;
        this->left->incident (al);
        this->right->incident (al - diff);
    }

protected:
    explicit Parallel (const juce::String& elementName) : Adaptor<Left, Right> (elementName) {}
};

//==============================================================================
// Roots

template <int N>
struct WDFRoot
{
    explicit WDFRoot (const juce::String& rootName) : name (rootName)
    {
        ascendingWaves.fill (0.0);
        descendingWaves.fill (0.0);
        portRes.fill (0.0);
        dcRes.fill (0.0);
    }

    std::array<double, N> ascendingWaves;   // arriving from the sub-trees
    std::array<double, N> descendingWaves;  // sent back into them
    std::array<double, N> portRes;
    std::array<double, N> dcRes;
    juce::String name;
};

// Root of a passive tree: an ideal source driving the top adaptor.
struct IdealVoltageSource : WDFRoot<1>
{
    explicit IdealVoltageSource (const juce::String& rootName) : WDFRoot<1> (rootName) {}

    // One sample: the caller has written twoE (twice the source voltage).
    template <typename Top>
    void cycle (Top& top) noexcept
    {
        const double bt = top.reflected();
        ascendingWaves[0] = bt;
        const double wave = twoE - bt;
        descendingWaves[0] = wave;
        top.incident (wave);
    }

    double twoE = 0.0;
};

// A triode stage's tree: the triode as root over grid source, cathode and plate networks (its
// ports 0, 1, 2). A stage derives from it and owns the nodes behind the pointers.
template <typename Root, typename Grid, typename Cathode, typename Plate>
struct WDFTreeThree
{
    using RootType = Root;
    using GridType = Grid;
    using CathodeType = Cathode;
    using PlateType = Plate;

    explicit WDFTreeThree (const juce::String& treeName) : name (treeName) {}

    // One sample. The caller has written the input into grid->Vs and reads its output from the
    // tree afterwards.
    void cycle() noexcept
    {
        root->ascendingWaves[0] = grid->reflected();
        root->ascendingWaves[1] = cathode->reflected();
        root->ascendingWaves[2] = plate->reflected();
        root->process_ascending_wave();
        grid->incident (root->descendingWaves[0]);
        cathode->incident (root->descendingWaves[1]);
        plate->incident (root->descendingWaves[2]);
    }

    juce::String name;
    Root* root = nullptr;
    Grid* grid = nullptr;
    Cathode* cathode = nullptr;
    Plate* plate = nullptr;
};

//==============================================================================
// The three impedances of a tone stack's delta of R, C1 and C2 turned into a star. Each owns its
// inner elements and behaves inside a tree exactly as the adaptor it is.
namespace ToneStack
{
// Opposite R: 1/(s(C1 + C2) + s^2 R C1 C2), a capacitor in series with a negative capacitor
// parallel to a negative resistor.
struct Za : Serie<TerminatedCapacitor, Parallel<TerminatedCapacitor, TerminatedResistor>>
{
    using Inner = Parallel<TerminatedCapacitor, TerminatedResistor>;

    Za (double T, double R, double C1, double C2, const juce::String& elementName)
        : Serie (elementName),
          cap (std::make_unique<TerminatedCapacitor> (C1 + C2, T, "Cap")),
          minusCap (std::make_unique<TerminatedCapacitor> (-(C1 + C2), T, "MinusCap")),
          minusRes (std::make_unique<TerminatedResistor> (R * (-C1 * C2 / ((C1 + C2) * (C1 + C2))), "MinusRes")),
          inner (std::make_unique<Inner> (minusCap.get(), minusRes.get(), "Parallel_of_Negative_Res_and_Cap")),
          ka (-C1 * C2 / ((C1 + C2) * (C1 + C2)))
    {
        attach (cap.get(), inner.get());
    }

    std::unique_ptr<TerminatedCapacitor> cap;
    std::unique_ptr<TerminatedCapacitor> minusCap;
    std::unique_ptr<TerminatedResistor> minusRes;
    std::unique_ptr<Inner> inner;
    double ka;
};

// A capacitor parallel to a resistor, both owned: the two impedances next to R.
struct CapacitorParallelResistor : Parallel<TerminatedCapacitor, TerminatedResistor>
{
    CapacitorParallelResistor (double T, double capacitance, double resistance, double factor,
                               const juce::String& elementName)
        : Parallel (elementName),
          cap (std::make_unique<TerminatedCapacitor> (capacitance, T, "Cap")),
          res (std::make_unique<TerminatedResistor> (resistance, "Res")),
          k (factor)
    {
        attach (cap.get(), res.get());
    }

    std::unique_ptr<TerminatedCapacitor> cap;
    std::unique_ptr<TerminatedResistor> res;
    double k;   // the resistor's share of R
};

// Between R and C1: R C2 / (C1 + C2) parallel to C1.
struct Zb : CapacitorParallelResistor
{
    Zb (double T, double R, double C1, double C2, const juce::String& elementName)
        : CapacitorParallelResistor (T, C1, R * (C2 / (C1 + C2)), C2 / (C1 + C2), elementName) {}
};

// Between R and C2: R C1 / (C1 + C2) parallel to C2.
struct Zc : CapacitorParallelResistor
{
    Zc (double T, double R, double C1, double C2, const juce::String& elementName)
        : CapacitorParallelResistor (T, C2, R * (C1 / (C1 + C2)), C1 / (C1 + C2), elementName) {}
};
} // namespace ToneStack
