// A unit system: a factor per base quantity and a temperature offset, each with a flag that
// tells whether it has been set.
#ifndef QVESIMUNITSUNITSYSTEM_H
#define QVESIMUNITSUNITSYSTEM_H

#include "QVESimUnitsDefs.h"

// Describes a unit system relative to SI.
//
// Ten entries, each a value and a flag telling whether the value has been set: the factors of
// mass, time, electric current, temperature, amount of substance, luminous intensity, angle,
// solid angle and length, then the temperature offset, in that storage order. The temperature
// entries describe the affine map value x temperature factor + temperature offset.
//
// A source system holds the factors from its own units to SI (see
// QVESimUnitsGetSourceToSIFactors); a target system holds the factors from SI to its own units.
//
// Every entry starts unset. A setter stores its value and sets the entry's flag for good: there
// is no way to unset an entry. A getter returns the stored value when the entry is set and -1.0
// when it is not, so an unset entry and one set to -1.0 read the same. Nothing is validated:
// 0.0, negative values, infinities and NaN are stored as given.
//
// A plain value with no virtual functions and no heap storage; callers compiled against this
// header rely on its layout of ten (double, bool) pairs.
//
// Example (a target system in millimetres, SI factor 1000 from metres):
//   QVESimUnitsUnitSystem target;
//   target.SetlengtFactor(1000.0);
//   target.GetlengtFactor();  // 1000.0
//   target.GetmassFactor();   // -1.0: not set
class QVESIMUNITS_API QVESimUnitsUnitSystem {
  public:
    // Creates a system with every entry unset.
    QVESimUnitsUnitSystem();
    QVESimUnitsUnitSystem(const QVESimUnitsUnitSystem& other) = default;
    // Resets every entry to the unset default state before the object ends.
    ~QVESimUnitsUnitSystem();
    // Copies all ten entries, flags included.
    QVESimUnitsUnitSystem& operator=(const QVESimUnitsUnitSystem& other);

    // The entry's value if it has been set, -1.0 if not.
    double GetmassFactor() const;
    double GettimeFactor() const;
    double GetelectricCurrentFactor() const;
    double GettemperatureFactor() const;
    double GetamtOfSubFactor() const;
    double GetlumIntensityFactor() const;
    double GetangleFactor() const;
    double GetsolidAngleFactor() const;
    double GetlengtFactor() const;
    double GettemperatureOffset() const;

    // Stores the entry's value and marks it set. Always returns S_OK.
    QVESimUnitsResult SetmassFactor(double factor);
    QVESimUnitsResult SettimeFactor(double factor);
    QVESimUnitsResult SetelectricCurrentFactor(double factor);
    QVESimUnitsResult SettemperatureFactor(double factor);
    QVESimUnitsResult SetamtOfSubFactor(double factor);
    QVESimUnitsResult SetlumIntensityFactor(double factor);
    QVESimUnitsResult SetangleFactor(double factor);
    QVESimUnitsResult SetsolidAngleFactor(double factor);
    QVESimUnitsResult SetlengtFactor(double factor);
    QVESimUnitsResult SettemperatureOffset(double offset);

  private:
    struct Entry {
        double value;
        bool isSet;
    };

    // Writes the default state: every factor 1.0, the offset 0.0, all unset.
    void Init();

    static double Read(const Entry& entry) { return entry.isSet ? entry.value : -1.0; }
    static QVESimUnitsResult Write(Entry& entry, double value) {
        entry.value = value;
        entry.isSet = true;
        return S_OK;
    }

    Entry m_mass;
    Entry m_time;
    Entry m_electricCurrent;
    Entry m_temperature;
    Entry m_amtOfSub;
    Entry m_lumIntensity;
    Entry m_angle;
    Entry m_solidAngle;
    Entry m_lengt;
    Entry m_temperatureOffset;
};

#endif  // QVESIMUNITSUNITSYSTEM_H
