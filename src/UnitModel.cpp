// Dimension and unit-system records and the conversion coefficient between unit systems.
#include <cmath>

#include "QVESimUnitsPhysicalDimension.h"
#include "QVESimUnitsUnitSystem.h"
#include "QVESimUnitsUtils.h"

// ---------------------------------------------------------------------------------------------
// QVESimUnitsPhysicalDimension

QVESimUnitsPhysicalDimension::QVESimUnitsPhysicalDimension()
    : m_massDim(0.0),
      m_timeDim(0.0),
      m_electricCurrentDim(0.0),
      m_temperatureDim(0.0),
      m_amtOfSubDim(0.0),
      m_lumIntensityDim(0.0),
      m_angleDim(0.0),
      m_solidAngleDim(0.0),
      m_lengtDim(0.0),
      m_isTemperatureOffset(false) {}

QVESimUnitsPhysicalDimension::~QVESimUnitsPhysicalDimension() {
    m_massDim = 0.0;
    m_timeDim = 0.0;
    m_electricCurrentDim = 0.0;
    m_temperatureDim = 0.0;
    m_amtOfSubDim = 0.0;
    m_lumIntensityDim = 0.0;
    m_angleDim = 0.0;
    m_solidAngleDim = 0.0;
    m_lengtDim = 0.0;
    m_isTemperatureOffset = false;
}

QVESimUnitsPhysicalDimension& QVESimUnitsPhysicalDimension::operator=(
    const QVESimUnitsPhysicalDimension& other) {
    m_massDim = other.m_massDim;
    m_timeDim = other.m_timeDim;
    m_electricCurrentDim = other.m_electricCurrentDim;
    m_temperatureDim = other.m_temperatureDim;
    m_amtOfSubDim = other.m_amtOfSubDim;
    m_lumIntensityDim = other.m_lumIntensityDim;
    m_angleDim = other.m_angleDim;
    m_solidAngleDim = other.m_solidAngleDim;
    m_lengtDim = other.m_lengtDim;
    m_isTemperatureOffset = other.m_isTemperatureOffset;
    return *this;
}

double QVESimUnitsPhysicalDimension::GetmassDim() const { return m_massDim; }
double QVESimUnitsPhysicalDimension::GettimeDim() { return m_timeDim; }
double QVESimUnitsPhysicalDimension::GetelectricCurrentDim() const { return m_electricCurrentDim; }
double QVESimUnitsPhysicalDimension::GettemperatureDim() const { return m_temperatureDim; }
double QVESimUnitsPhysicalDimension::GetamtOfSubDim() const { return m_amtOfSubDim; }
double QVESimUnitsPhysicalDimension::GetlumIntensityDim() const { return m_lumIntensityDim; }
double QVESimUnitsPhysicalDimension::GetangleDim() const { return m_angleDim; }
double QVESimUnitsPhysicalDimension::GetsolidAngleDim() const { return m_solidAngleDim; }
double QVESimUnitsPhysicalDimension::GetlengtDim() const { return m_lengtDim; }

QVESimUnitsResult QVESimUnitsPhysicalDimension::SetmassDim(double exponent) {
    m_massDim = exponent;
    return S_OK;
}
QVESimUnitsResult QVESimUnitsPhysicalDimension::SettimeDim(double exponent) {
    m_timeDim = exponent;
    return S_OK;
}
QVESimUnitsResult QVESimUnitsPhysicalDimension::SetelectricCurrentDim(double exponent) {
    m_electricCurrentDim = exponent;
    return S_OK;
}
QVESimUnitsResult QVESimUnitsPhysicalDimension::SettemperatureDim(double exponent) {
    m_temperatureDim = exponent;
    return S_OK;
}
QVESimUnitsResult QVESimUnitsPhysicalDimension::SetamtOfSubDim(double exponent) {
    m_amtOfSubDim = exponent;
    return S_OK;
}
QVESimUnitsResult QVESimUnitsPhysicalDimension::SetlumIntensityDim(double exponent) {
    m_lumIntensityDim = exponent;
    return S_OK;
}
QVESimUnitsResult QVESimUnitsPhysicalDimension::SetangleDim(double exponent) {
    m_angleDim = exponent;
    return S_OK;
}
QVESimUnitsResult QVESimUnitsPhysicalDimension::SetsolidAngleDim(double exponent) {
    m_solidAngleDim = exponent;
    return S_OK;
}
QVESimUnitsResult QVESimUnitsPhysicalDimension::SetlengtDim(double exponent) {
    m_lengtDim = exponent;
    return S_OK;
}

QVESimUnitsResult QVESimUnitsPhysicalDimension::IsTemperatureOffset(bool isOffset) {
    m_isTemperatureOffset = isOffset;
    return S_OK;
}
bool QVESimUnitsPhysicalDimension::IsTemperatureOffset() const { return m_isTemperatureOffset; }

bool QVESimUnitsPhysicalDimension::IsEqual(const QVESimUnitsPhysicalDimension* other) const {
    return other == this;
}

// ---------------------------------------------------------------------------------------------
// QVESimUnitsUnitSystem

QVESimUnitsUnitSystem::QVESimUnitsUnitSystem() { Init(); }

QVESimUnitsUnitSystem::~QVESimUnitsUnitSystem() { Init(); }

void QVESimUnitsUnitSystem::Init() {
    const Entry unsetFactor = {1.0, false};
    m_mass = unsetFactor;
    m_time = unsetFactor;
    m_electricCurrent = unsetFactor;
    m_temperature = unsetFactor;
    m_amtOfSub = unsetFactor;
    m_lumIntensity = unsetFactor;
    m_angle = unsetFactor;
    m_solidAngle = unsetFactor;
    m_lengt = unsetFactor;
    m_temperatureOffset = {0.0, false};
}

QVESimUnitsUnitSystem& QVESimUnitsUnitSystem::operator=(const QVESimUnitsUnitSystem& other) {
    m_mass = other.m_mass;
    m_time = other.m_time;
    m_electricCurrent = other.m_electricCurrent;
    m_temperature = other.m_temperature;
    m_amtOfSub = other.m_amtOfSub;
    m_lumIntensity = other.m_lumIntensity;
    m_angle = other.m_angle;
    m_solidAngle = other.m_solidAngle;
    m_lengt = other.m_lengt;
    m_temperatureOffset = other.m_temperatureOffset;
    return *this;
}

double QVESimUnitsUnitSystem::GetmassFactor() const { return Read(m_mass); }
double QVESimUnitsUnitSystem::GettimeFactor() const { return Read(m_time); }
double QVESimUnitsUnitSystem::GetelectricCurrentFactor() const { return Read(m_electricCurrent); }
double QVESimUnitsUnitSystem::GettemperatureFactor() const { return Read(m_temperature); }
double QVESimUnitsUnitSystem::GetamtOfSubFactor() const { return Read(m_amtOfSub); }
double QVESimUnitsUnitSystem::GetlumIntensityFactor() const { return Read(m_lumIntensity); }
double QVESimUnitsUnitSystem::GetangleFactor() const { return Read(m_angle); }
double QVESimUnitsUnitSystem::GetsolidAngleFactor() const { return Read(m_solidAngle); }
double QVESimUnitsUnitSystem::GetlengtFactor() const { return Read(m_lengt); }
double QVESimUnitsUnitSystem::GettemperatureOffset() const { return Read(m_temperatureOffset); }

QVESimUnitsResult QVESimUnitsUnitSystem::SetmassFactor(double f) { return Write(m_mass, f); }
QVESimUnitsResult QVESimUnitsUnitSystem::SettimeFactor(double f) { return Write(m_time, f); }
QVESimUnitsResult QVESimUnitsUnitSystem::SetelectricCurrentFactor(double f) {
    return Write(m_electricCurrent, f);
}
QVESimUnitsResult QVESimUnitsUnitSystem::SettemperatureFactor(double f) {
    return Write(m_temperature, f);
}
QVESimUnitsResult QVESimUnitsUnitSystem::SetamtOfSubFactor(double f) {
    return Write(m_amtOfSub, f);
}
QVESimUnitsResult QVESimUnitsUnitSystem::SetlumIntensityFactor(double f) {
    return Write(m_lumIntensity, f);
}
QVESimUnitsResult QVESimUnitsUnitSystem::SetangleFactor(double f) { return Write(m_angle, f); }
QVESimUnitsResult QVESimUnitsUnitSystem::SetsolidAngleFactor(double f) {
    return Write(m_solidAngle, f);
}
QVESimUnitsResult QVESimUnitsUnitSystem::SetlengtFactor(double f) { return Write(m_lengt, f); }
QVESimUnitsResult QVESimUnitsUnitSystem::SettemperatureOffset(double offset) {
    return Write(m_temperatureOffset, offset);
}

// ---------------------------------------------------------------------------------------------
// Conversion coefficient

namespace {

// The base quantities in the order every computation visits them: amount of substance, angle,
// electric current, length, luminous intensity, mass, solid angle, temperature, time.
constexpr int kQuantities = 9;

void FactorsInAccessorOrder(const QVESimUnitsUnitSystem& system, double (&factors)[kQuantities]) {
    factors[0] = system.GetamtOfSubFactor();
    factors[1] = system.GetangleFactor();
    factors[2] = system.GetelectricCurrentFactor();
    factors[3] = system.GetlengtFactor();
    factors[4] = system.GetlumIntensityFactor();
    factors[5] = system.GetmassFactor();
    factors[6] = system.GetsolidAngleFactor();
    factors[7] = system.GettemperatureFactor();
    factors[8] = system.GettimeFactor();
}

// The product over the quantities of pow(factor, exponent), each new power multiplying the
// product so far. Three cases skip the call to pow without changing a bit of the result, since
// multiplying the product by 1.0 leaves it as it is:
//   pow(x, +-0) is 1.0 for every x but a signalling NaN, so a NaN factor still goes to pow;
//   pow(1.0, y) is 1.0 for every y but a signalling NaN, so a NaN exponent still goes to pow;
//   pow(x, 1.0) is x.
// Any other shortcut, such as x * x for an exponent of 2, can differ from pow in the last bit.
// Not std::isnan: libstdc++ gives it default visibility, so a build that does not inline it
// (clang at -O0) would export it from the library.
bool IsNaN(double x) { return x != x; }

double PowerProduct(const double (&factors)[kQuantities], const double (&exponents)[kQuantities]) {
    double product = 1.0;
    for (int i = 0; i < kQuantities; ++i) {
        const double factor = factors[i];
        const double exponent = exponents[i];
        if (exponent == 0.0 && !IsNaN(factor)) continue;
        if (factor == 1.0 && !IsNaN(exponent)) continue;
        const double power = exponent == 1.0 ? factor : std::pow(factor, exponent);
        product = power * product;
    }
    return product;
}

}  // namespace

double QVESimUnitsGetCoeff(QVESimUnitsPhysicalDimension dimension, QVESimUnitsUnitSystem source,
                           QVESimUnitsUnitSystem target, double& offset) {
    offset = 0.0;
    if (dimension.IsTemperatureOffset()) {
        // The source's map to SI followed by the target's map from SI:
        // target factor x (source factor x v + source offset) + target offset.
        const double targetFactor = target.GettemperatureFactor();
        offset = target.GettemperatureOffset() + source.GettemperatureOffset() * targetFactor;
        return source.GettemperatureFactor() * targetFactor;
    }

    const double exponents[kQuantities] = {dimension.GetamtOfSubDim(),
                                           dimension.GetangleDim(),
                                           dimension.GetelectricCurrentDim(),
                                           dimension.GetlengtDim(),
                                           dimension.GetlumIntensityDim(),
                                           dimension.GetmassDim(),
                                           dimension.GetsolidAngleDim(),
                                           dimension.GettemperatureDim(),
                                           dimension.GettimeDim()};
    double sourceFactors[kQuantities];
    double targetFactors[kQuantities];
    FactorsInAccessorOrder(source, sourceFactors);
    FactorsInAccessorOrder(target, targetFactors);
    const double sourceProduct = PowerProduct(sourceFactors, exponents);
    const double targetProduct = PowerProduct(targetFactors, exponents);
    return targetProduct * sourceProduct;
}

bool IsSourceTargetUnitSystemSame(QVESimUnitsUnitSystem source, QVESimUnitsUnitSystem target) {
    double sourceFactors[kQuantities];
    double targetFactors[kQuantities];
    FactorsInAccessorOrder(source, sourceFactors);
    FactorsInAccessorOrder(target, targetFactors);
    for (int i = 0; i < kQuantities; ++i) {
        if (!(sourceFactors[i] * targetFactors[i] == 1.0)) return false;
    }
    const double sourceOffset = source.GettemperatureOffset();
    const double targetOffset = target.GettemperatureOffset();
    if (!(sourceOffset + targetOffset == 0.0)) return false;
    // The offset QVESimUnitsGetCoeff composes for temperatures with an offset must vanish too,
    // or a caller skipping the conversion would keep values that are off by it.
    return target.GettemperatureFactor() * sourceOffset + targetOffset == 0.0;
}

extern "C" int MORVANE_PYX2_INTERNAL_QVESimUnitsUtils() { return 1; }
