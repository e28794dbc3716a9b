// SPI master, mode 0 (SCLK idles low, data sampled on the rising edge), one byte per
// transfer, MSB first. SCLK half period = HALF_BIT system clocks.
// Synchronous active-high reset. Controller: state, one-hot (IDLE, LEAD, XFER, TRAIL),
// beside a clock divider counter, a bit counter and the transmit and receive shift registers.
module spi_master
  #(parameter HALF_BIT = 4)
  (
   input            clk,
   input            rst,
   input            start,
   input      [7:0] tx_byte,
   input            miso,
   output           mosi,
   output reg       sclk,
   output reg       cs_n,
   output reg       done,
   output     [7:0] rx_byte
   );

  localparam IDLE  = 4'b0001;
  localparam LEAD  = 4'b0010;   // chip select set-up time
  localparam XFER  = 4'b0100;
  localparam TRAIL = 4'b1000;   // chip select hold time

  reg [3:0] state;
  reg [1:0] div_cnt;
  reg [2:0] bit_cnt;
  reg [7:0] tx_shift;
  reg [7:0] rx_shift;

  wire half_tick = (div_cnt == HALF_BIT-1);

  always @(posedge clk)
    begin
      if (rst)
        begin
          state    <= IDLE;
          div_cnt  <= 0;
          bit_cnt  <= 0;
          tx_shift <= 0;
          rx_shift <= 0;
          sclk     <= 1'b0;
          cs_n     <= 1'b1;
          done     <= 1'b0;
        end
      else
        begin
          done <= 1'b0;
          case (state)
            IDLE :
              begin
                sclk    <= 1'b0;
                div_cnt <= 0;
                bit_cnt <= 0;
                if (start)
                  begin
                    tx_shift <= tx_byte;
                    cs_n     <= 1'b0;
                    state    <= LEAD;
                  end
              end

            LEAD :
              if (half_tick)
                begin
                  div_cnt <= 0;
                  state   <= XFER;
                end
              else
                div_cnt <= div_cnt + 1;

            XFER :
              if (half_tick)
                begin
                  div_cnt <= 0;
                  if (!sclk)
                    begin                       // rising edge: sample MISO
                      sclk     <= 1'b1;
                      rx_shift <= {rx_shift[6:0], miso};
                    end
                  else
                    begin                       // falling edge: next bit out
                      sclk     <= 1'b0;
                      tx_shift <= {tx_shift[6:0], 1'b0};
                      bit_cnt  <= bit_cnt + 1;
                      if (bit_cnt == 3'd7)
                        state <= TRAIL;
                    end
                end
              else
                div_cnt <= div_cnt + 1;

            TRAIL :
              if (half_tick)
                begin
                  div_cnt <= 0;
                  cs_n    <= 1'b1;
                  done    <= 1'b1;
                  state   <= IDLE;
                end
              else
                div_cnt <= div_cnt + 1;

            default :
              state <= IDLE;
          endcase
        end
    end

  assign mosi    = tx_shift[7];
  assign rx_byte = rx_shift;

endmodule
