// The physical dimension of a quantity: an exponent per base quantity and a flag for
// temperatures measured from a shifted origin.
#ifndef QVESIMUNITSPHYSICALDIMENSION_H
#define QVESIMUNITSPHYSICALDIMENSION_H

#include "QVESimUnitsDefs.h"

// Describes what kind of quantity a value is.
//
// Holds the exponent of each of the nine base quantities (mass, time, electric current,
// temperature, amount of substance, luminous intensity, angle, solid angle, length) as a real
// number, plus the temperature-offset flag. A velocity is length 1, time -1; a pressure is
// mass 1, length -1, time -2. With the flag set, a value converts affinely (value x factor +
// offset) and the exponents play no part in the conversion, as for absolute temperatures.
//
// A plain value: no virtual functions, no heap storage. The fields are stored in the order
// mass, time, electric current, temperature, amount of substance, luminous intensity, angle,
// solid angle, length, flag; callers compiled against this header rely on that layout.
// Nothing is validated: any double is accepted as an exponent.
//
// The accessors for length are spelled `lengt` (GetlengtDim, SetlengtDim).
//
// Example:
//   QVESimUnitsPhysicalDimension pressure;
//   pressure.SetmassDim(1.0);
//   pressure.SetlengtDim(-1.0);
//   pressure.SettimeDim(-2.0);
class QVESIMUNITS_API QVESimUnitsPhysicalDimension {
  public:
    // Creates a dimensionless quantity: every exponent 0.0, flag false.
    QVESimUnitsPhysicalDimension();
    QVESimUnitsPhysicalDimension(const QVESimUnitsPhysicalDimension& other) = default;
    // Resets every field to the default state before the object ends.
    ~QVESimUnitsPhysicalDimension();
    // Copies every exponent and the flag.
    QVESimUnitsPhysicalDimension& operator=(const QVESimUnitsPhysicalDimension& other);

    // The exponent of one base quantity. GettimeDim is not const, unlike the others.
    double GetmassDim() const;
    double GettimeDim();
    double GetelectricCurrentDim() const;
    double GettemperatureDim() const;
    double GetamtOfSubDim() const;
    double GetlumIntensityDim() const;
    double GetangleDim() const;
    double GetsolidAngleDim() const;
    double GetlengtDim() const;

    // Stores the exponent of one base quantity. Always returns S_OK.
    QVESimUnitsResult SetmassDim(double exponent);
    QVESimUnitsResult SettimeDim(double exponent);
    QVESimUnitsResult SetelectricCurrentDim(double exponent);
    QVESimUnitsResult SettemperatureDim(double exponent);
    QVESimUnitsResult SetamtOfSubDim(double exponent);
    QVESimUnitsResult SetlumIntensityDim(double exponent);
    QVESimUnitsResult SetangleDim(double exponent);
    QVESimUnitsResult SetsolidAngleDim(double exponent);
    QVESimUnitsResult SetlengtDim(double exponent);

    // Stores the temperature-offset flag. Always returns S_OK.
    QVESimUnitsResult IsTemperatureOffset(bool isOffset);
    // Returns the temperature-offset flag.
    bool IsTemperatureOffset() const;

    // Tells whether `other` is the address of this very object.
    //
    // Compares identity, not content: a copy with the same exponents is not equal, and a null
    // pointer gives false.
    bool IsEqual(const QVESimUnitsPhysicalDimension* other) const;

  private:
    double m_massDim;
    double m_timeDim;
    double m_electricCurrentDim;
    double m_temperatureDim;
    double m_amtOfSubDim;
    double m_lumIntensityDim;
    double m_angleDim;
    double m_solidAngleDim;
    double m_lengtDim;
    bool m_isTemperatureOffset;
};

#endif  // QVESIMUNITSPHYSICALDIMENSION_H
