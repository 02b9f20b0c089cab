// The ten values as bars, in the colours of Halcyra's own motion display.

const ROWS = [
    { name: 'X', colour: null }, { name: 'Lift', colour: '#d6cb82' }, { name: 'Pinch', colour: '#9fb8ff' },
    { name: 'Open', colour: '#eef6f4' }, { name: 'Gate', colour: null },
];
const HAND_COLOURS = { left: '#d9ebe6', right: '#fbfcfc' };

export class Bars
{
    constructor (container)
    {
        this.fills = [];
        this.numbers = [];
        for (const side of ['left', 'right'])
        {
            const hand = document.createElement ('div');
            hand.className = 'hand';
            const title = document.createElement ('h2');
            title.textContent = side.toUpperCase();
            title.style.color = HAND_COLOURS[side];
            hand.append (title);
            for (const row of ROWS)
            {
                const r = document.createElement ('div');
                r.className = 'row';
                const label = document.createElement ('span');
                label.textContent = row.name;
                const track = document.createElement ('div');
                track.className = 'track';
                const fill = document.createElement ('div');
                fill.className = 'fill';
                fill.style.background = row.colour ?? HAND_COLOURS[side];
                track.append (fill);
                const number = document.createElement ('span');
                number.className = 'num';
                r.append (label, track, number);
                hand.append (r);
                this.fills.push (fill);
                this.numbers.push (number);
            }
            container.append (hand);
        }
    }

    show (values)
    {
        values.forEach ((v, i) => {
            this.fills[i].style.width = `${(v * 100).toFixed (1)}%`;
            this.numbers[i].textContent = i % 5 === 4 ? (v ? 'on' : 'off') : v.toFixed (2);
        });
    }
}
