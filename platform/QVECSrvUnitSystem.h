// The service layer's description of a unit system.
#ifndef QVECSRVUNITSYSTEM_H
#define QVECSRVUNITSYSTEM_H

// A unit system of the service layer: per base quantity, the factor that takes the system's
// unit to SI, and the temperature offset to SI (kelvin = value x temperature factor + offset).
class QVECSrvUnitSystem {
  public:
    QVECSrvUnitSystem();  // SI: every factor 1.0, offset 0.0
    QVECSrvUnitSystem(const QVECSrvUnitSystem& other);
    QVECSrvUnitSystem& operator=(const QVECSrvUnitSystem& other);
    ~QVECSrvUnitSystem();

    double GetAmtOfSubToSIConvFactor() const;
    double GetAngleToSIConvFactor() const;
    double GetElectricCurrentToSIConvFactor() const;
    double GetLengthToSIConvFactor() const;
    double GetLumIntensityToSIConvFactor() const;
    double GetMassToSIConvFactor() const;
    double GetTemperatureToSIConvFactor() const;
    double GetTemperatureToSIOffset() const;
    double GetTimeToSIConvFactor() const;

  private:
    friend struct QVEStandInAccess;
    double m_amtOfSub;
    double m_angle;
    double m_electricCurrent;
    double m_length;
    double m_lumIntensity;
    double m_mass;
    double m_temperature;
    double m_temperatureOffset;
    double m_time;
};

#endif  // QVECSRVUNITSYSTEM_H
